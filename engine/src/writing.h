// The writer without its shortcuts, for tests and fuzzers to hold the fast
// path against, and what both writers write alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

namespace dentaku::detail {

// Every step in extended precision, the digits by divisions: the plain
// algorithm. WriteNumberText must write the same text.
std::size_t WriteNumberTextReference(double value, char decimalSeparator, char* out) noexcept;

// Outside the contract; written plainly rather than left undefined.
inline std::size_t WriteNonFinite(double value, char* out) {
    const char* text = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

} // namespace dentaku::detail
