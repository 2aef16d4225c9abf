// The fast writer: the plain writer's steps in integers (writer_scaling.h),
// the text laid out by table (decimal_digits.h).
#include "dentaku/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "byte_order.h"
#include "decimal_digits.h"
#include "writer_scaling.h"
#include "writing.h"

namespace dentaku {
namespace {

// Where the text of 0.D × 10^e puts the digits D and the separator: the
// three layouts as one, the digits and a '0' after them in sixteen bytes,
// opened at the separator's place, over eight '0's that below one give the
// "0" and up to three zeros in front of them.
struct DigitLayout {
    std::uint8_t integerDigits;  // before the separator, filled out with '0's
    std::uint8_t opening;        // where the digits open for it: 16 opens nothing
    std::uint8_t digitsAt;       // where the digits start
    std::uint8_t leadingZeros;   // "0", then -e zeros, below one
    std::uint8_t scientific;     // 1 where an exponent follows
};

constexpr DigitLayout MakeDigitLayout(int e) {
    if (e > 15 || e < -3) return {1, 1, 0, 0, 1};
    if (e <= 0) return {1, 16, static_cast<std::uint8_t>(2 - e), static_cast<std::uint8_t>(1 - e), 0};
    return {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e), 0, 0, 0};
}

// The layouts of e from kFirstLaidOut to kLastLaidOut; every e beyond lays
// out as the nearer end, in the scientific form.
constexpr int kFirstLaidOut = -4;
constexpr int kLastLaidOut = 16;
constexpr auto kDigitLayouts = [] {
    std::array<DigitLayout, kLastLaidOut - kFirstLaidOut + 1> layouts{};
    for (int e = kFirstLaidOut; e <= kLastLaidOut; ++e)
        layouts[static_cast<std::size_t>(e - kFirstLaidOut)] = MakeDigitLayout(e);
    return layouts;
}();

// The text of 0.D × 10^e, D the digits of 10^14 <= fifteen < 10^15, its sign
// before it, laid out by table rather than by conditions, which the compiler
// would make branches. Every store falls within the kMaxNumberTextLength
// bytes of out, the exponent's too: four bytes and one, at most at out[17]
// (after a sign and 16 bytes); the fixed forms send it to a scratch word
// instead. Nothing is read back.
[[gnu::always_inline]] inline std::size_t WriteDecimalText(std::uint64_t fifteen, int e, bool negative,
                                                           char separator, char* out) {
    const detail::SixteenBytes digits = detail::SixteenDigitValues(fifteen);
    const int count = detail::SignificantDigits(digits);
    const int laidOutAs = std::clamp(e, kFirstLaidOut, kLastLaidOut);
    const DigitLayout& layout = kDigitLayouts[static_cast<std::size_t>(laidOutAs - kFirstLaidOut)];
    const int shownDigits = layout.leadingZeros + count;
    const int mantissaLength = shownDigits > layout.integerDigits ? shownDigits + 1 : layout.integerDigits;

    *out = '-';
    char* const p = out + static_cast<int>(negative);
    detail::StoreLittleEndian64(p, detail::kAsciiZeros);
    detail::StoreSixteen(p + layout.digitsAt,
                         detail::OpenedAt(detail::AsText(digits), detail::kOpeningMasks.data() + 16 - layout.opening));
    p[layout.integerDigits] = separator;
    int exponentLength;
    const std::uint64_t exponent = detail::ExponentText(e - 1, exponentLength);
    char scratch[5];
    char* const exponentAt = layout.scientific != 0 ? p + mantissaLength : scratch;
    detail::StoreLittleEndian32(exponentAt, static_cast<std::uint32_t>(exponent));
    exponentAt[4] = static_cast<char>(exponent >> 32);
    const int shownExponentLength = exponentLength & -static_cast<int>(layout.scientific);
    return static_cast<std::size_t>(static_cast<int>(negative) + mantissaLength + shownExponentLength);
}

} // namespace

// The plain algorithm's steps in integers, which give the same bits on
// either extended type: the scaling's two rounded operations and the
// rounding to an integer (writer_scaling.h), the division by ten, the
// rounding at the 16th digit, and then the text (WriteDecimalText); the
// scaling by one product wherever that decides the digits, about 998 values
// in 1000. The only branch on the value is whether the one product decides.
std::size_t WriteNumberText(double value, char decimalSeparator, char* out) noexcept {
    if (value == 0.0) {
        *out = '0';
        return 1;
    }
    if (!std::isfinite(value)) return detail::WriteNonFinite(value, out);
    const double magnitude = std::fabs(value);
    const detail::writer::FifteenDigits rounded = detail::writer::RoundToFifteenDigits(magnitude);
    const std::uint64_t fifteen = rounded.digits;
    const int e = rounded.exponent;

    return WriteDecimalText(fifteen, e, std::signbit(value), decimalSeparator, out);
}

std::string FloatToStr(double value, char decimalSeparator) {
    char buffer[kMaxNumberTextLength];
    return std::string(buffer, WriteNumberText(value, decimalSeparator, buffer));
}

} // namespace dentaku
