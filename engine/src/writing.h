// The writer without its shortcuts, for tests and fuzzers to hold the fast
// path against.
#pragma once

#include <cstddef>

namespace dentaku::detail {

// Every step in extended precision, the digits by divisions: the plain
// algorithm. WriteNumberText must write the same text.
std::size_t WriteNumberTextReference(double value, char decimalSeparator, char* out) noexcept;

} // namespace dentaku::detail
