// Scaling by a power of ten, shared by the reader and the writer.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "extended/extended.h"
#include "extended/wide_integer.h"
#include "extended_rounding.h"
#include "powers_of_ten.h"

namespace dentaku::detail {

// The tables as divisors, prepared once for the divisions below.
template <std::size_t N>
constexpr std::array<Extended::Divisor, N> AsDivisors(const Extended (&values)[N]) {
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<Extended::Divisor, N>{Extended::Divisor(values[i])...};
    }(std::make_index_sequence<N>{});
}
// Not inline, as the tables themselves.
constexpr auto kDivisorsOnes = AsDivisors(tables::kPowersOfTenOnes);
constexpr auto kDivisorsThirtyTwos = AsDivisors(tables::kPowersOfTenThirtyTwos);
constexpr auto kDivisorsFiveTwelves = AsDivisors(tables::kPowersOfTenFiveTwelves);

// At or below this scale the scaled result is zero and no factor is applied.
inline constexpr int kScaleToZero = -5120;

// x × 10^scale by up to three rounded multiplications (scale > 0) or
// divisions (scale < 0): by 10^(|scale| mod 32), then 10^(32 × ((|scale| / 32)
// mod 16)) and 10^(512 × (|scale| / 512)) where those are not 10^0.
// Valid for kScaleToZero < scale < 5120; at or below kScaleToZero gives +0.
inline Extended ScaleByPowerOfTen(Extended x, int scale) {
    using namespace tables;
    if (scale <= kScaleToZero) return {};
    const unsigned magnitude = scale < 0 ? 0u - static_cast<unsigned>(scale) : static_cast<unsigned>(scale);
    const unsigned ones = magnitude % 32, thirtyTwos = (magnitude / 32) % 16, fiveTwelves = magnitude / 512;
    if (scale < 0) {
        x /= kDivisorsOnes[ones];
        if (thirtyTwos != 0) x /= kDivisorsThirtyTwos[thirtyTwos];
        if (fiveTwelves != 0) x /= kDivisorsFiveTwelves[fiveTwelves];
    } else {
        x *= kPowersOfTenOnes[ones];
        if (thirtyTwos != 0) x *= kPowersOfTenThirtyTwos[thirtyTwos];
        if (fiveTwelves != 0) x *= kPowersOfTenFiveTwelves[fiveTwelves];
    }
    return x;
}

// A positive value significand × 2^exponent, the significand's top bit set:
// an extended value without the format's limits on the exponent, for the
// scaling steps in integers below.
struct UnpackedExtended {
    std::uint64_t significand;
    int exponent;
};

// x × factor rounded to 64 significant bits, nearest with ties to even, as
// the extended multiplication rounds it. The product of two significands has
// its top bit at 127 or 126.
constexpr UnpackedExtended MultiplyRounded(UnpackedExtended x, const tables::ScalingFactor& factor) {
    Uint128 product = static_cast<Uint128>(x.significand) * factor.significand;
    const auto top = static_cast<int>(product >> 127);
    product <<= 1 - top;
    const RoundedSignificand rounded =
        RoundSignificand(static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product));
    return {rounded.significand, x.exponent + factor.exponent + 63 + top + rounded.carried};
}

// x / factor rounded as the extended division rounds it.
constexpr UnpackedExtended DivideRounded(UnpackedExtended x, const tables::ScalingFactor& factor) {
    const SignificandQuotient quotient = DivideSignificands(x.significand, factor.significand, factor.reciprocal);
    const RoundedSignificand rounded = RoundSignificand(quotient.kept, quotient.rest);
    return {rounded.significand,
            x.exponent - factor.exponent - 64 + static_cast<int>(quotient.atLeastOne) + rounded.carried};
}

// The exponents of x for which x rounds to a normal double (or, at the top,
// carries to infinity), so that RoundExtendedToDouble applies.
inline constexpr int kLowestDoubleExponent = -1022 - 63, kHighestDoubleExponent = 1023 - 63;

// x × 10^scale through the same rounded steps as ScaleByPowerOfTen, but in
// integers, then rounded to a double: true with the double in result where
// every step stays a normal extended value and the result a normal double
// (or its rounding to infinity). Scales as for ScaleByPowerOfTen, above
// kScaleToZero. Each step runs one way: a division makes x smaller, a
// multiplication larger, so where the result lies in the double range no
// step before it left the extended one.
inline bool ScaleToDouble(UnpackedExtended x, int scale, double& result) {
    using namespace tables;
    const unsigned magnitude = scale < 0 ? 0u - static_cast<unsigned>(scale) : static_cast<unsigned>(scale);
    const unsigned ones = magnitude % 32, thirtyTwos = (magnitude / 32) % 16, fiveTwelves = magnitude / 512;
    if (scale < 0) {
        x = DivideRounded(x, kScalingFactorsOnes[ones]);
        if (thirtyTwos != 0) x = DivideRounded(x, kScalingFactorsThirtyTwos[thirtyTwos]);
        if (fiveTwelves != 0) x = DivideRounded(x, kScalingFactorsFiveTwelves[fiveTwelves]);
    } else {
        x = MultiplyRounded(x, kScalingFactorsOnes[ones]);
        if (thirtyTwos != 0) x = MultiplyRounded(x, kScalingFactorsThirtyTwos[thirtyTwos]);
        if (fiveTwelves != 0) x = MultiplyRounded(x, kScalingFactorsFiveTwelves[fiveTwelves]);
    }
    if (x.exponent < kLowestDoubleExponent || x.exponent > kHighestDoubleExponent) return false;
    result = RoundExtendedToDouble(x.significand, x.exponent);
    return true;
}

// The same result as the plain steps for most x, by one product: E, x times
// both factors of a scaling by 10^scale as one table entry (for scale < 0,
// the reciprocal of their product, within 2^-126 of it), lies from its 64 top
// bits to a unit and a little above them. The caller's margin says how far
// the plain steps' result may lie from E: less than margin + 3 - 2^-63 units
// of that 64th bit (one_product_margin.h, proved by a program). Where no
// midpoint between doubles lies within margin + 3 units of the top bits,
// both round to the same double, found here: true with it in result.
// Otherwise (about one x in 300 for margin 0), or where E lies outside the
// normal doubles, false.
// For kFirstOneFactorScaling <= scale <= kLastOneFactorScaling. One table
// for both signs: no branch on the sign, as varied as the texts.
inline bool ScaleToDoubleByOneProduct(UnpackedExtended x, int scale, unsigned margin, double& result) {
    const tables::OneFactorScaling& factor = tables::kOneFactorScalings[scale - tables::kFirstOneFactorScaling];
    const Uint128 product =
        static_cast<Uint128>(x.significand) * factor.high + ((static_cast<Uint128>(x.significand) * factor.low) >> 64);
    // The product's top bit lies at 127 or 126; whole units of its 64 top
    // bits are enough.
    const auto top127 = static_cast<int>(product >> 127);
    const auto top = static_cast<std::uint64_t>((product << (1 - top127)) >> 64);
    const int exponent = x.exponent + factor.exponent + 63 + top127 + 64;
    if (NearMidpoint(top, margin + 3, margin + 3)) return false;
    // One binade inside the normal doubles at the bottom, so that the steps'
    // result, within a few units, is normal too.
    if (exponent <= kLowestDoubleExponent || exponent > kHighestDoubleExponent) return false;
    result = RoundExtendedToDouble(top, exponent);
    return true;
}

} // namespace dentaku::detail
