// Results of one extended-precision multiplication or division, computed in
// integers: the exact value rounded to 64 significant bits (nearest, ties to
// even), then to a double, just as the x87 would round them. Used by the
// reader's shortcut, where it saves the trip through the x87 registers.
#pragma once

#include <bit>
#include <cstdint>

#include "extended/wide_integer.h"
#include "one_product_margin.h"
#include "powers_of_ten.h"

namespace dentaku::detail {

// n rounded to a double (nearest, ties to even) in integers: the bits of
// the processor's conversion, which on 32-bit x86 is the x87's (doubles
// leave a function there in an x87 register, but are not computed in one).
constexpr double IntegerToDouble(std::uint64_t n) {
    if (n == 0) return 0.0;
    const int leadingZeros = std::countl_zero(n);
    return RoundExtendedToDouble(n << leadingZeros, -leadingZeros);  // exact in extended
}

// An exact integer 1 <= p < 2^128, rounded to extended, then to a double.
inline double RoundIntegerToDouble(Uint128 p) {
    const auto high = static_cast<std::uint64_t>(p >> 64);
    if (high == 0) return IntegerToDouble(static_cast<std::uint64_t>(p));
    const int leadingZeros = std::countl_zero(high);
    const Uint128 normalized = p << leadingZeros;
    const RoundedSignificand rounded =
        RoundSignificand(static_cast<std::uint64_t>(normalized >> 64), static_cast<std::uint64_t>(normalized));
    return RoundExtendedToDouble(rounded.significand, 64 - leadingZeros + rounded.carried);
}

// n / 10^k for 1 <= n < 2^64 and 1 <= k <= 27 (where 10^k is exact in the
// extended format), rounded to extended and then to a double, into result.
//
// The double rounding differs from rounding the exact quotient once only
// where the rounding to 64 bits lands on a midpoint between two doubles, that
// is within half a 64-bit unit of one. A 64-bit reciprocal gives the
// quotient's top 64 bits h, with the exact quotient in [h, h + 2) in units of
// h's last bit, a quarter or an eighth of such a half unit... So wherever h
// lies a few units clear of a midpoint (kQuotientWindow, proved by a
// program), rounding once gives the result; elsewhere (about one quotient in
// a hundred, exact midpoints included) this returns false.
inline bool DivideByPowerOfTen(std::uint64_t n, int k, double& result) {
    const tables::ReciprocalOfPowerOfTen& reciprocal = tables::kReciprocalsOfPowersOfTen[k];
    const int leadingZeros = std::countl_zero(n);
    const auto h = static_cast<std::uint64_t>((static_cast<Uint128>(n << leadingZeros) * reciprocal.multiplier) >> 64);
    const auto belowTop = static_cast<int>(~h >> 63);  // h's top bit at 63 or 62
    const std::uint64_t significand = h << belowTop;
    if (NearMidpoint(significand, reader::kQuotientWindow.below, reader::kQuotientWindow.above)) return false;
    result = RoundExtendedToDouble(significand, 1 - belowTop - leadingZeros - reciprocal.shift);
    return true;
}

} // namespace dentaku::detail
