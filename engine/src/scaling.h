// Scaling by a power of ten, shared by the reader and the writer.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "extended/extended.h"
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

} // namespace dentaku::detail
