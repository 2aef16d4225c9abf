#include "dentaku/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dentaku/exceptions.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku {
namespace {

using detail::ScaleByPowerOfTen;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr unsigned DigitValue(char c) { return static_cast<unsigned>(c - '0'); }

// The mantissa N, accumulated digit by digit as N × 10 (rounded) + digit
// (rounded). While N stays an integer below 2^64 every such step is exact in
// the extended format, so it is kept in an integer until then; from there on
// each step is done, and rounded, in extended precision.
class MantissaAccumulator {
public:
    // Returns false once N has left the extended range; it never comes back.
    bool Add(unsigned digit) {
        if (!inExtended_) {
            if (integer_ < kLastExactBeforeTimesTen) {
                integer_ = integer_ * 10 + digit;
                return true;
            }
            extended_ = static_cast<long double>(integer_);
            inExtended_ = true;
        }
        extended_ *= 10.0L;
        extended_ += static_cast<long double>(digit);
        return extended_ <= std::numeric_limits<long double>::max();
    }

    long double Value() const { return inExtended_ ? extended_ : static_cast<long double>(integer_); }

private:
    // Below this, N × 10 + 9 still fits in 64 bits.
    static constexpr std::uint64_t kLastExactBeforeTimesTen = std::numeric_limits<std::uint64_t>::max() / 10;
    std::uint64_t integer_ = 0;
    long double extended_ = 0.0L;
    bool inExtended_ = false;
};

constexpr int kExponentDigitsWhileBelow = 500;

} // namespace

ReadResult ReadNumberText(std::string_view text, char decimalSeparator) noexcept {
    constexpr ReadResult kNotANumber{ReadStatus::NotANumber, 0.0};
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') ++p;

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    MantissaAccumulator mantissa;
    const char* const mantissaStart = p;
    for (; p != end && IsDigit(*p); ++p)
        if (!mantissa.Add(DigitValue(*p))) return kNotANumber;
    std::int64_t fractionDigits = 0;
    if (p != end && *p == decimalSeparator) {
        ++p;
        for (; p != end && IsDigit(*p); ++p, ++fractionDigits)
            if (!mantissa.Add(DigitValue(*p))) return kNotANumber;
    }
    if (p == mantissaStart) return kNotANumber;

    int exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool exponentNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            exponentNegative = *p == '-';
            ++p;
        }
        // A digit left over here fails below, as it is not a blank.
        for (; p != end && IsDigit(*p) && exponent < kExponentDigitsWhileBelow; ++p)
            exponent = exponent * 10 + static_cast<int>(DigitValue(*p));
        if (exponentNegative) exponent = -exponent;
    }

    while (p != end && *p == ' ') ++p;
    if (p != end) return kNotANumber;

    const std::int64_t scale = exponent - fractionDigits;
    long double value = mantissa.Value();
    if (value != 0.0L) {
        value = scale <= detail::kScaleToZero ? 0.0L : ScaleByPowerOfTen(value, static_cast<int>(scale));
        if (value > std::numeric_limits<long double>::max()) return kNotANumber;
    }
    if (negative) value = -value;

    const double rounded = static_cast<double>(value);
    if (std::isinf(rounded)) return {ReadStatus::Overflow, 0.0};
    return {ReadStatus::Ok, rounded};
}

double StrToFloat(std::string_view text, char decimalSeparator) {
    const ReadResult result = ReadNumberText(text, decimalSeparator);
    switch (result.status) {
    case ReadStatus::Ok: return result.value;
    case ReadStatus::Overflow: throw EOverflow(std::string(kOverflowMessage));
    case ReadStatus::NotANumber: break;
    }
    throw EConvertError(NotAFloatMessage(text));
}

namespace {

constexpr std::uint64_t kTenTo14 = 100000000000000ULL;
constexpr std::uint64_t kTenTo15 = 1000000000000000ULL;
constexpr long double kTenTo18 = 1e18L;

// The decimal exponent K of |d| and its significant digits, 0.D × 10^K.
struct Decimal {
    char digits[15];
    int count;  // 1..15, first and last digit not 0
    int exponent;
};

// The estimate ⌊b × 19728 / 65536⌋ + 1 for 2^b <= |d| < 2^(b+1), lowered to
// the exact decimal exponent where it lies above it.
int DecimalExponent(double magnitude) {
    const int b = std::ilogb(magnitude);
    const int estimate = ((b * 19728) >> 16) + 1;  // arithmetic shift: floor, also for b < 0
    const double tenToEstimateMinusOne =
        tables::kSmallestDoubleAtLeastPowerOfTen[estimate - 1 - tables::kSmallestDoubleAtLeastPowerOfTenFirst];
    return magnitude < tenToEstimateMinusOne ? estimate - 1 : estimate;
}

Decimal ToDecimal(double magnitude) {
    int exponent = DecimalExponent(magnitude);
    long double scaled = std::nearbyint(ScaleByPowerOfTen(magnitude, 18 - exponent));
    if (scaled >= kTenTo18) {
        scaled = std::nearbyint(scaled / 10.0L);
        ++exponent;
    }
    // 18 digits d1..d18; round at d16, half away from zero.
    const auto eighteen = static_cast<std::uint64_t>(scaled);
    std::uint64_t fifteen = eighteen / 1000;
    if ((eighteen / 100) % 10 >= 5) {
        ++fifteen;
        if (fifteen == kTenTo15) {
            fifteen = kTenTo14;
            ++exponent;
        }
    }
    Decimal decimal{};
    decimal.exponent = exponent;
    for (int i = 14; i >= 0; --i) {
        decimal.digits[i] = static_cast<char>('0' + fifteen % 10);
        fifteen /= 10;
    }
    decimal.count = 15;
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
    return decimal;
}

char* WriteExponent(int exponent, char* out) {
    if (exponent < 0) {
        *out++ = '-';
        exponent = -exponent;
    }
    char reversed[4];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    } while (exponent != 0);
    while (n > 0) *out++ = reversed[--n];
    return out;
}

} // namespace

std::size_t WriteNumberText(double value, char decimalSeparator, char* out) noexcept {
    char* p = out;
    if (value == 0.0) {
        *p++ = '0';
        return 1;
    }
    if (!std::isfinite(value)) {  // outside the contract; written plainly rather than left undefined
        const char* text = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return length;
    }
    if (std::signbit(value)) *p++ = '-';
    const Decimal decimal = ToDecimal(std::fabs(value));
    const int e = decimal.exponent;
    const char* digits = decimal.digits;
    const int count = decimal.count;

    if (e > 15 || e < -3) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = decimalSeparator;
            std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        p = WriteExponent(e - 1, p);
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = decimalSeparator;
        for (int i = 0; i < -e; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(count));
        p += count;
    } else {
        const int integerDigits = count < e ? count : e;
        std::memcpy(p, digits, static_cast<std::size_t>(integerDigits));
        p += integerDigits;
        for (int i = count; i < e; ++i) *p++ = '0';
        if (count > e) {
            *p++ = decimalSeparator;
            std::memcpy(p, digits + e, static_cast<std::size_t>(count - e));
            p += count - e;
        }
    }
    return static_cast<std::size_t>(p - out);
}

std::string FloatToStr(double value, char decimalSeparator) {
    char buffer[kMaxNumberTextLength];
    return std::string(buffer, WriteNumberText(value, decimalSeparator, buffer));
}

} // namespace dentaku
