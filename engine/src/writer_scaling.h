// The writer's s: |d| scaled by 10^scale and rounded to an integer, in 64-bit
// integers. Each step is the extended operation of the plain algorithm done
// on the fields, by the reader's own integer steps (scaling.h): the exact
// product or quotient of two 64-bit significands, rounded to 64 bits
// (nearest, ties to even), and at the end the rounding to an integer. The
// same steps in the same order give the same bits on either extended type,
// with no trip through the x87 and no branch on the value beyond the choice
// between multiplying and dividing.
//
// Most values do not need those steps: one product tells s to within a few
// units, which decides the 15 digits unless s lies that close to a step of
// their rounding (ScaledToIntegerFromBelow, DecidesFifteenDigits).
#pragma once

#include <bit>
#include <cstdint>

#include "extended/wide_integer.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku::detail::writer {

// b with 2^b <= |d| < 2^(b+1), subnormals included.
constexpr int BinaryExponent(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    if (biased != 0) return biased - 1023;
    return 63 - std::countl_zero(bits) - 1074;
}

// floor(b × 19728 / 65536) + 1: the decimal exponent or, for some b < 0,
// one above it.
constexpr int DecimalExponentEstimate(int binaryExponent) {
    return ((binaryExponent * 19728) >> 16) + 1;  // arithmetic shift: floor, also for b < 0
}

// The estimate lowered to the exact decimal exponent where it lies above
// it: e with 10^(e-1) <= |d| < 2.02 × 10^e (the writer's tests check s at the
// top of every binary exponent and below every power of ten).
inline int DecimalExponent(double magnitude, int binaryExponent) {
    const int estimate = DecimalExponentEstimate(binaryExponent);
    const double tenToEstimateMinusOne =
        tables::kSmallestDoubleAtLeastPowerOfTen[estimate - 1 - tables::kSmallestDoubleAtLeastPowerOfTenFirst];
    return magnitude < tenToEstimateMinusOne ? estimate - 1 : estimate;
}
inline int DecimalExponent(double magnitude) { return DecimalExponent(magnitude, BinaryExponent(magnitude)); }

// A positive finite double, exactly (subnormals normalized).
constexpr UnpackedExtended FromDouble(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    const int leadingZeros = std::countl_zero(mantissa | 1);  // mantissa is not 0: no branch for 0
    return {mantissa << leadingZeros, (biased != 0 ? biased : 1) - 1075 - leadingZeros};
}

// The smallest and largest scales the writer applies: 18 - K for K from -323
// (the smallest subnormal) to 309.
inline constexpr int kSmallestScale = 18 - 309;
inline constexpr int kLargestScale = 18 + 323;
// Below 512 in size: the plain scaling's factors of 10^512 and up never come in.
static_assert(-kSmallestScale < 512 && kLargestScale < 512);
static_assert(kSmallestScale >= tables::kFirstOneFactorScaling && kLargestScale <= tables::kLastWrittenScaling);
// The estimated exponent too, from the smallest subnormal to the largest double.
static_assert(18 - DecimalExponentEstimate(1023) >= kSmallestScale &&
              18 - DecimalExponentEstimate(-1074) <= kLargestScale);

// |d| × 10^scale by the rounded steps of the plain scaling, by
// 10^(|scale| mod 32) and then, unless it is 10^0, by
// 10^(32 × (|scale| div 32)), rounded to an integer (nearest, ties to even).
// The first factor is taken even where it is 10^0, which changes nothing.
// The second is skipped by a branch: the values a calculator shows (about
// 10^-14 to 10^18) never need it, and a multiplication on their path costs
// more than the branch mispredicted on the doubles of other magnitudes.
// The result must lie in [2^56, 2^64), as the writer's s does.
[[gnu::always_inline]] inline std::uint64_t ScaledToInteger(double magnitude, int scale) {
    using namespace tables;
    UnpackedExtended x = FromDouble(magnitude);
    const unsigned size = scale < 0 ? 0u - static_cast<unsigned>(scale) : static_cast<unsigned>(scale);
    const unsigned ones = size % 32, thirtyTwos = size / 32;
    if (scale >= 0) {
        x = MultiplyRounded(x, kScalingFactorsOnes[ones]);
        if (thirtyTwos != 0) x = MultiplyRounded(x, kScalingFactorsThirtyTwos[thirtyTwos]);
    } else {
        x = DivideRounded(x, kScalingFactorsOnes[ones]);
        if (thirtyTwos != 0) x = DivideRounded(x, kScalingFactorsThirtyTwos[thirtyTwos]);
    }
    // x lies in [2^56, 2^64): 0 to 7 bits below the units.
    const int fractionBits = -x.exponent;
    const std::uint64_t integer = x.significand >> fractionBits;
    const std::uint64_t rest = (x.significand << (63 - fractionBits)) << 1;
    return integer + RoundsUp(integer, rest);
}

// A positive finite double as mantissa × 2^exponent, 2^52 <= mantissa < 2^53
// (subnormals normalized): the exponent is 52 below the binary one.
struct Mantissa53 {
    std::uint64_t mantissa;
    int exponent;
};
constexpr Mantissa53 MantissaOf(double magnitude) {
    const UnpackedExtended x = FromDouble(magnitude);  // 11 zero bits at the bottom
    return {x.significand >> 11, x.exponent + 11};
}

// The largest s: |d| × 10^(18 - e) lies below 2.02 × 10^18 (DecimalExponent).
inline constexpr std::uint64_t kLargestScaled = 2020000000000000000ULL;

// s, or s less one, from one product: the integer part of the double's
// mantissa times the top 64 bits of kOneFactorScalings' entry. Why: let E
// be the exact double times the two factors (or over them), V the rounded
// steps' value before the rounding to an integer, s = V rounded, P the
// estimate.
//   - The top 64 bits lie below the 128-bit entry by less than 2^-63 of it,
//     the entry below the factors' product (or its reciprocal) by less than
//     2^-127: E (1 - 2^-63 - 2^-127) < P <= E.
//   - Each of the two rounded steps moves its value by at most 2^-64 of it:
//     |V - E| <= E ((1 + 2^-64)^2 - 1).
//   - So V - P lies in (-E × 2^-63 × 1.0001, E × 2^-62 × 1.0001), and E below
//     kLargestScaled × 1.0001 (the factors lie within 2^-62 of 10^scale):
//     V - P in (-0.22, 0.44), and s is floor(P) or floor(P) + 1.
// For kSmallestScale <= scale <= kLargestScale, as ScaledToInteger.
[[gnu::always_inline]] inline std::uint64_t ScaledToIntegerFromBelow(Mantissa53 x, int scale) {
    const tables::OneFactorScaling& factor = tables::kOneFactorScalings[scale - tables::kFirstOneFactorScaling];
    const Uint128 product = static_cast<Uint128>(x.mantissa) * factor.high;
    // P = product × 2^(x.exponent + factor.exponent + 64), from 10^16 / 1.0001
    // (for a decimal exponent estimated one too high) to kLargestScaled, and
    // product from 2^115 to 2^117: 55 to 63 bits below the point, so that one
    // double-word shift takes P's integer part.
    const int fractionBits = -(x.exponent + factor.exponent + 64);
    const auto high = static_cast<std::uint64_t>(product >> 64), low = static_cast<std::uint64_t>(product);
    return (high << (64 - fractionBits)) | (low >> fractionBits);
}

// The 15 digits the writer shows and its decimal exponent: 0.D × 10^exponent
// with D = digits / 10^15.
struct FifteenDigits {
    std::uint64_t digits;
    int exponent;
};

// The rounding of s = |d| × 10^(18 - e) to 15 digits, and how far above s,
// in tenths of a unit of s's 18th digit, the next step of that rounding lies.
struct FifteenDigitsOfInteger {
    FifteenDigits rounded;
    std::uint64_t untilStep;
};

inline constexpr std::uint64_t kNineteenDigitsFrom = 1000000000000000000ULL - 500;

// For s below kLargestScaled. With 18 digits the 15 are (s + 500) div 1000,
// which is (10 s + 5000) div 10000. With 19 the plain algorithm first
// divides by ten in extended and rounds that to an integer: the quotient
// keeps at least four bits below the point, too many for r / 10 (r the
// remainder) to round onto a half, so it is s / 10 rounded once, to even.
// Then (that + 500) div 1000, which is (s + 5005) div 10000 with the
// exponent one up: the quotient by ten reaches ...500 at s = ...4995, where
// ...499.5 rounds to the even ...500. So one division, of s in tenths of the
// 18th digit. The second form
// is taken from 10^18 - 500 on, where it gives 10^14 with the exponent one up
// as the first gives 10^15 and its carry out of d1; there are no other
// carries, as s stays below 2.02 × 10^18. Chosen by a mask: about half the
// doubles have 19 digits here, and the compiler makes a condition a branch.
inline FifteenDigitsOfInteger RoundToFifteenDigits(std::uint64_t s, int e) {
    const bool nineteenDigits = s >= kNineteenDigitsFrom;
    const std::uint64_t nineteenMask = 0 - static_cast<std::uint64_t>(nineteenDigits);
    const std::uint64_t shifted = s * 10 + 5000 - ((s * 9 - 5) & nineteenMask);  // s + 5005 or 10 s + 5000
    const std::uint64_t fifteen = shifted / 10000;
    return {{fifteen, e + static_cast<int>(nineteenDigits)}, (fifteen + 1) * 10000 - shifted};
}

// Whether rounding floor(P) (ScaledToIntegerFromBelow) gives what rounding s
// gives: whether the next step lies above floor(P) + 1, which is 10 tenths up
// below 10^18 - 500 and one tenth from there on.
constexpr bool DecidesFifteenDigits(const FifteenDigitsOfInteger& fromBelow) { return fromBelow.untilStep > 10; }

// The 15 digits and the exponent by the rounded steps, for the few values
// whose estimate does not decide them. Not inlined: rare, and long.
[[gnu::noinline]] inline FifteenDigits RoundToFifteenDigitsExactly(double magnitude) {
    const int e = DecimalExponent(magnitude);
    return RoundToFifteenDigits(ScaledToInteger(magnitude, 18 - e), e).rounded;
}

// The 15 digits and the decimal exponent the plain algorithm gives |d|. The
// one product is taken at the estimated decimal exponent, without waiting
// for the comparison that may lower it: where it lowers it, |d| lies below
// 10^(estimate - 1) and the estimate of s below 10^17 × (1 + 2^-62), so at or
// below 10^17; those, and the few others there (|d| within 10^-17 of a power
// of ten above it), take the rounded steps at the exact exponent.
[[gnu::always_inline]] inline FifteenDigits RoundToFifteenDigits(double magnitude) {
    constexpr std::uint64_t kTenTo17 = tables::kPowersOfTenBelowTwoTo64[17];
    const Mantissa53 x = MantissaOf(magnitude);
    const int estimate = DecimalExponentEstimate(x.exponent + 52);
    const std::uint64_t fromBelow = ScaledToIntegerFromBelow(x, 18 - estimate);
    FifteenDigitsOfInteger rounded = RoundToFifteenDigits(fromBelow, estimate);
    if (!DecidesFifteenDigits(rounded) || fromBelow <= kTenTo17) [[unlikely]]
        rounded.rounded = RoundToFifteenDigitsExactly(magnitude);
    return rounded.rounded;
}

} // namespace dentaku::detail::writer
