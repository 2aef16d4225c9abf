// The plain writer: the scaling to 18 digits in the extended format, the
// digits by divisions. The fast writer must write the same text.
#include "writing.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "extended/extended.h"
#include "powers_of_ten.h"
#include "scaling.h"
#include "writer_scaling.h"

namespace dentaku {
namespace {

using detail::Extended;
using detail::ScaleByPowerOfTen;

constexpr Extended kTen = Extended::FromInteger(10);
// The smallest integer of 15 digits, and also the divisor that splits off the first of them;
// kTenTo15 is the first integer with too many.
constexpr std::uint64_t kTenTo14 = tables::kPowersOfTenBelowTwoTo64[14];
constexpr std::uint64_t kTenTo15 = tables::kPowersOfTenBelowTwoTo64[15];
constexpr Extended kTenTo18 = tables::kPowersOfTenOnes[18];

// The decimal exponent K of |d| and its significant digits, 0.D × 10^K.
struct Decimal {
    char digits[15];
    int count;  // 1..15, first and last digit not 0
    int exponent;
};

using detail::writer::DecimalExponent;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Needs a finite magnitude above zero. The digits pass through two roundings, first to an integer
// of 18 digits, then to 15, and either can carry into a higher power of ten, which raises the
// exponent.
Decimal ToDecimal(double magnitude) {
    int exponent = DecimalExponent(magnitude);
    // 123.45 has exponent 3, so it is scaled by 10^15 to 123450000000000000.
    Extended scaled = ScaleByPowerOfTen(Extended::FromDouble(magnitude), 18 - exponent).RoundedToInteger();
    // Reached when the exponent came out one too low or the rounding carried up to 10^18; without
    // the division a 19th digit would shift every digit taken below.
    if (scaled >= kTenTo18) {
        scaled = (scaled / kTen).RoundedToInteger();
        ++exponent;
    }
    // 18 digits d1..d18; round at d16, half away from zero.
    const std::uint64_t eighteen = scaled.IntegerValue();
    // d16 alone decides, as d17 and d18 cannot change which side of the half the rest lies on.
    std::uint64_t fifteen = eighteen / 1000 + ((eighteen / 100) % 10 >= 5 ? 1 : 0);
    // 999999999999999 and a d16 of 5 give 10^15, kept as 100000000000000 with the exponent one
    // higher.
    if (fifteen == kTenTo15) {  // the carry ran out of d1
        fifteen = kTenTo14;
        ++exponent;
    }
    Decimal decimal{};
    decimal.exponent = exponent;
    decimal.digits[0] = static_cast<char>('0' + fifteen / kTenTo14);
    fifteen %= kTenTo14;
    // The 14 digits left are seven pairs, filled from the back: i = 13 writes digits 13 and 14, i
    // = 1 writes 1 and 2.
    for (int i = 13; i > 0; i -= 2) {
        const auto pair = static_cast<std::size_t>(fifteen % 100) * 2;
        fifteen /= 100;
        decimal.digits[i] = kDigitPairs[pair];
        decimal.digits[i + 1] = kDigitPairs[pair + 1];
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

// Writes no terminating zero. The longest finite text takes 22 bytes, as in
// -1.23456789012345E-300.
[[gnu::noinline]] std::size_t detail::WriteNumberTextReference(double value, char decimalSeparator, char* out) noexcept {
    char* p = out;
    // True for -0.0 too, which so loses its sign.
    if (value == 0.0) {
        *p++ = '0';
        return 1;
    }
    if (!std::isfinite(value)) return detail::WriteNonFinite(value, out);
    if (std::signbit(value)) *p++ = '-';
    const Decimal decimal = ToDecimal(std::fabs(value));
    const int e = decimal.exponent;
    const char* digits = decimal.digits;
    const int count = decimal.count;

    // 10^15 has e = 16 and becomes 1E15; 0.00012 has e = -3 and stays plain, 0.000012 becomes
    // 1.2E-5.
    if (e > 15 || e < -3) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = decimalSeparator;
            std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        // One less, as the first digit now stands before the separator.
        p = WriteExponent(e - 1, p);
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = decimalSeparator;
        for (int i = 0; i < -e; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(count));
        p += count;
    } else {
        // 1200 has digits 12 and e = 4: both are copied, two zeros follow and no separator. 123.45
        // has e = 3: 123, the separator, 45.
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

} // namespace dentaku
