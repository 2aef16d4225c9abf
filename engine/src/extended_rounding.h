// Results of one extended-precision multiplication or division, computed in
// integers: the exact value rounded to 64 significant bits (nearest, ties to
// even), then to a double, just as the x87 would round them. Used by the
// reader's shortcut, where it saves the trip through the x87 registers.
#pragma once

#include <bit>
#include <cstdint>

#include "extended/uint128.h"
#include "powers_of_ten.h"

namespace dentaku::detail {

// The bits of the double mantissa × 2^exponent, 2^52 <= mantissa <= 2^53, in
// the normal range. The mantissa's top bit lands on the exponent field, so a
// mantissa rounded up to 2^53 carries into the exponent by itself.
inline double AssembleDouble(std::uint64_t mantissa, int exponent) {
    const auto biasedLessOne = static_cast<std::uint64_t>(exponent + 52 + 1023 - 1);
    return std::bit_cast<double>((biasedLessOne << 52) + mantissa);
}

// significand × 2^exponent, significand's top bit set, rounded to a double
// (nearest, ties to even). The result must be a normal double. Bitwise, as
// the dropped bits are as varied as the values: a branch on them would be
// mispredicted on every other one.
inline double RoundExtendedToDouble(std::uint64_t significand, int exponent) {
    const std::uint64_t mantissa = significand >> 11;
    const std::uint64_t dropped = significand & 0x7ff;
    const std::uint64_t up = static_cast<std::uint64_t>(dropped > 0x400) |
                             (static_cast<std::uint64_t>(dropped == 0x400) & mantissa & 1);
    return AssembleDouble(mantissa + up, exponent + 11);
}

// An exact integer 1 <= p < 2^128, rounded to extended, then to a double.
inline double RoundIntegerToDouble(Uint128 p) {
    const auto high = static_cast<std::uint64_t>(p >> 64);
    if (high == 0) return static_cast<double>(static_cast<std::uint64_t>(p));  // exact in extended
    const int leadingZeros = std::countl_zero(high);
    const Uint128 normalized = p << leadingZeros;
    std::uint64_t significand = static_cast<std::uint64_t>(normalized >> 64);
    const auto rest = static_cast<std::uint64_t>(normalized);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    int exponent = 64 - leadingZeros;
    if (rest > kHalf || (rest == kHalf && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = kHalf;
            ++exponent;
        }
    }
    return RoundExtendedToDouble(significand, exponent);
}

// n / 10^k for 1 <= n < 2^64 and 1 <= k <= 27 (where 10^k is exact in the
// extended format), rounded to extended and then to a double, into result.
//
// The double rounding differs from rounding the exact quotient once only
// where the rounding to 64 bits lands on a midpoint between two doubles, that
// is within half a 64-bit unit of one. A 64-bit reciprocal gives the
// quotient's top 64 bits h, with the exact quotient in [h, h + 2) in units of
// h's last bit, a quarter or an eighth of such a half unit... So wherever h
// lies a few units clear of a midpoint, rounding once gives the result;
// elsewhere (about one quotient in a hundred, exact midpoints included) this
// returns false.
inline bool DivideByPowerOfTen(std::uint64_t n, int k, double& result) {
    const tables::ReciprocalOfPowerOfTen& reciprocal = tables::kReciprocalsOfPowersOfTen[k];
    const int leadingZeros = std::countl_zero(n);
    const auto h = static_cast<std::uint64_t>((static_cast<Uint128>(n << leadingZeros) * reciprocal.multiplier) >> 64);
    const int droppedBits = (h >> 63) != 0 ? 11 : 10;  // below the double's 53
    std::uint64_t mantissa = h >> droppedBits;  // 2^52 <= mantissa < 2^53
    const std::uint64_t dropped = h & ((std::uint64_t{1} << droppedBits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (droppedBits - 1);
    if (dropped + 4 >= half && dropped <= half + 1) return false;
    mantissa += dropped > half ? 1 : 0;
    result = AssembleDouble(mantissa, droppedBits + 1 - leadingZeros - reciprocal.shift);
    return true;
}

} // namespace dentaku::detail
