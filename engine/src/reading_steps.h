// What the plain reader and the fast one share: the classes of the text's
// bytes, the exponent and the blanks after it, and the plain algorithm's last
// steps in the extended format.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dentaku/number_text.h"
#include "extended/extended.h"
#include "scaling.h"

namespace dentaku::detail::reader {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Above 9 for every byte that is not a digit.
constexpr unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

inline constexpr ReadResult kNotANumber{ReadStatus::NotANumber, 0.0};
inline constexpr int kExponentDigitsWhileBelow = 500;

// Sixteen bytes as one vector (a GNU extension that every target compiles,
// into vector instructions where it has them), for the scans of long texts.
typedef unsigned char SixteenBytes __attribute__((vector_size(16)));

inline SixteenBytes LoadSixteen(const char* p) {
    SixteenBytes bytes;
    std::memcpy(&bytes, p, 16);
    return bytes;
}

// Whether any lane of a comparison's result is set.
template <typename Lanes>
inline bool AnyLane(Lanes lanes) {
    static_assert(sizeof lanes == 16);
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, 16);
    return (halves[0] | halves[1]) != 0;
}

// p moved past every copy of one byte, 32 at a time where it can; the usual
// none or one cost a compare or two.
[[gnu::always_inline]] inline const char* SkipRepeated(const char* p, const char* end, char byte) {
    if (p == end || *p != byte) return p;
    if (++p == end || *p != byte) return p;
    const auto repeated = static_cast<unsigned char>(byte);
    while (end - p >= 32 && !AnyLane((LoadSixteen(p) != repeated) | (LoadSixteen(p + 16) != repeated))) p += 32;
    while (p != end && *p == byte) ++p;
    return p;
}

// What follows the mantissa: an optional exponent, then blanks, then the end.
[[gnu::always_inline]] inline bool ParseExponentToEnd(const char* p, const char* end, int& exponent) {
    exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // A digit left over here fails below, as it is not a blank.
        for (; p != end && IsDigit(*p) && exponent < kExponentDigitsWhileBelow; ++p)
            exponent = exponent * 10 + static_cast<int>(DigitValue(*p));
        if (negative) exponent = -exponent;
    }
    return SkipRepeated(p, end, ' ') == end;
}

// N scaled by 10^scale, negated where the text has a "-", rounded to a double,
// all in the extended format: the plain algorithm's last steps.
inline ReadResult FinishInExtended(Extended n, std::int64_t scale, bool negative) {
    if (!n.IsZero()) {
        n = scale <= detail::kScaleToZero ? Extended{} : ScaleByPowerOfTen(n, static_cast<int>(scale));
        if (!n.IsFinite()) return kNotANumber;
    }
    const double rounded = (negative ? -n : n).ToDouble();
    if (std::isinf(rounded)) return {ReadStatus::Overflow, 0.0};
    return {ReadStatus::Ok, rounded};
}

} // namespace dentaku::detail::reader
