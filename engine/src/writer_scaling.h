// The writer's s: |d| scaled by 10^scale and rounded to an integer, in 64-bit
// integers. Each step is the extended operation of the plain algorithm done
// on the fields, by the reader's own integer steps (scaling.h): the exact
// product or quotient of two 64-bit significands, rounded to 64 bits
// (nearest, ties to even), and at the end the rounding to an integer. The
// same steps in the same order give the same bits on either extended type,
// with no trip through the x87 and no branch on the value beyond the choice
// between multiplying and dividing.
#pragma once

#include <bit>
#include <cstdint>

#include "extended/wide_integer.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku::detail::writer {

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

} // namespace dentaku::detail::writer
