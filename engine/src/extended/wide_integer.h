// Integer steps shared by the software extended type and the engine's
// integer shortcuts, which round exactly as the extended operations do: the
// one rounding to nearest with ties to even to the extended format's 64
// bits (RoundsUp, RoundSignificand) and from them to a double's 53
// (RoundedTo53Bits), written once here for every caller.
#pragma once

#include <bit>
#include <cstdint>

#include "uint128.h"

namespace dentaku::detail {

// Whether a value kept with rest below it (rest as a fraction of 2^64 of
// the kept value's last unit) rounds up: nearest, ties to even. That is
// exactly where rest + (kept & 1) exceeds a half, so where adding a half
// less one and the last bit to rest carries out of its 64 bits: one addition
// and its carry, no branch, as on varied values the outcome cannot be
// predicted.
constexpr std::uint64_t RoundsUp(std::uint64_t kept, std::uint64_t rest) {
    constexpr std::uint64_t kHalfLessOne = (std::uint64_t{1} << 63) - 1;
    return static_cast<std::uint64_t>(rest + (kHalfLessOne + (kept & 1)) < rest);
}

// The one rounding of a value kept with rest below it, as RoundsUp reads
// it, to a significand of 64 bits: kept's top bit set, rounded up where
// RoundsUp says so; a carry out of the 64 bits makes 2^63 one exponent up,
// which carried adds. Without a branch on the outcome.
struct RoundedSignificand {
    std::uint64_t significand;
    int carried;
};

constexpr RoundedSignificand RoundSignificand(std::uint64_t kept, std::uint64_t rest) {
    kept += RoundsUp(kept, rest);
    const auto carried = static_cast<int>(kept == 0);
    return {kept | (static_cast<std::uint64_t>(carried) << 63), carried};
}

// The one rounding from 64 significant bits to a double's 53, to nearest:
// half a kept unit added and the 11 low bits dropped, by two shifts with
// the half between them, so that nothing carries out of 64 bits. Only a
// tie, 0x400 in the 11 bits, depends on tieUp: 1 rounds it up, 0 down (one
// taken off first, which moves nothing else across the half). Ties to even
// are tieUp = TieUpToEven(significand); an estimate that is known to lie off
// every midpoint (NearMidpoint false) meets no tie, and passes 1, the
// cheapest. A significand of at least 1; with its top bit set it gives
// 2^52..2^53, 2^53 where it rounds up out of them.
constexpr std::uint64_t RoundedTo53Bits(std::uint64_t significand, std::uint64_t tieUp) {
    return (((significand - 1 + tieUp) >> 10) + 1) >> 1;
}

// The tie's direction for ties to even: up where the last kept bit is 1.
constexpr std::uint64_t TieUpToEven(std::uint64_t significand) { return (significand >> 11) & 1; }

// The bits of the double nearest significand × 2^exponent, the significand's
// top bit set, where that double is normal (or infinity, reached by a carry
// from the largest). The 53 bits' top one lands on the exponent field, as
// does a carry to 2^53: both move the exponent on by themselves. Bitwise, as
// the dropped bits are as varied as the values: a branch on them would be
// mispredicted on every other one. tieUp as RoundedTo53Bits takes it.
constexpr std::uint64_t NormalDoubleBits(std::uint64_t significand, int exponent, std::uint64_t tieUp) {
    const auto biasedLessOne = static_cast<std::uint64_t>(exponent + 63 + 1023 - 1);
    return (biasedLessOne << 52) + RoundedTo53Bits(significand, tieUp);
}

// The same as a double: the extended value significand × 2^exponent rounded
// as the conversion rounds it, for the engine's shortcuts in integers.
constexpr double RoundExtendedToDouble(std::uint64_t significand, int exponent) {
    return std::bit_cast<double>(NormalDoubleBits(significand, exponent, TieUpToEven(significand)));
}

// The same for a significand known to lie off every midpoint between
// doubles (NearMidpoint false for a window around it): no tie to break.
constexpr double RoundOffMidpointToDouble(std::uint64_t significand, int exponent) {
    return std::bit_cast<double>(NormalDoubleBits(significand, exponent, 1));
}

// For a value known only to lie near significand (top bit set): whether a
// midpoint between two doubles, where the rounding to 53 bits turns, lies
// from `below` units of significand's last bit under it to `above` over it
// (both well below 2^10). Outside such a window a value rounds as
// significand does. A midpoint has 0x400 in the 11 bits dropped.
constexpr bool NearMidpoint(std::uint64_t significand, std::uint64_t below, std::uint64_t above) {
    constexpr std::uint64_t kMidpoint = 0x400;
    return (significand & 0x7ff) + above - kMidpoint <= below + above;
}

// The bits of the double nearest significand × 2^exponent, significand's
// top bit set, over the whole range: subnormals and zero below the normal
// doubles, infinity beyond them. The format's one round-and-pack.
constexpr std::uint64_t DoubleBits(std::uint64_t significand, int exponent) {
    const int biased = exponent + 63 + 1023;  // the double's biased exponent, were it normal
    if (static_cast<unsigned>(biased - 1) < 0x7fe) [[likely]]
        return NormalDoubleBits(significand, exponent, TieUpToEven(significand));
    if (biased >= 0x7ff) return std::uint64_t{0x7ff} << 52;
    // Onto the subnormals' grid, 2^-1074: shifted down, the bits shifted out
    // kept as one sticky bit, far below the half that decides. The exponent
    // field is 0, and a carry to 2^52 makes the smallest normal by itself.
    const int shift = 1 - biased;
    const std::uint64_t onGrid = shift >= 64 ? 1
                                             : (significand >> shift) |
                                                   static_cast<std::uint64_t>((significand << (64 - shift)) != 0);
    return RoundedTo53Bits(onGrid, TieUpToEven(onGrid));
}

// An integer v < 2^127 rounded to 64 significant bits, nearest with ties to
// even, as an integer: the extended format's rounding of an integer.
constexpr Uint128 RoundedTo64Bits(Uint128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high == 0) return v;
    const int shift = 64 - std::countl_zero(high);  // 1..63 bits fall below the 64 kept
    const Uint128 kept = v >> shift;
    return (kept + RoundsUp(static_cast<std::uint64_t>(kept), static_cast<std::uint64_t>(v) << (64 - shift))) << shift;
}

// floor((2^128 - 1) / d) - 2^64 for d >= 2^63: the reciprocal that
// QuotientOfTwoWords takes (Möller and Granlund, "Improved division by
// invariant integers", 2011). Built once per divisor, at compile time for
// the tables.
constexpr std::uint64_t ReciprocalOf(std::uint64_t d) {
    return static_cast<std::uint64_t>(((static_cast<Uint128>(~d) << 64) | ~std::uint64_t{0}) / d);
}

// (high × 2^64 + low) / d for d >= 2^63 and high < d, exact: the quotient
// returned, the remainder in remainder. The first correction is as likely
// as not, so it is made without a branch; the second is rare.
constexpr std::uint64_t QuotientOfTwoWords(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                           std::uint64_t reciprocal, std::uint64_t& remainder) {
    const Uint128 estimate = static_cast<Uint128>(reciprocal) * high + ((static_cast<Uint128>(high + 1) << 64) | low);
    auto quotient = static_cast<std::uint64_t>(estimate >> 64);
    std::uint64_t r = low - quotient * d;
    const std::uint64_t tooLarge = 0 - static_cast<std::uint64_t>(r > static_cast<std::uint64_t>(estimate));
    quotient += tooLarge;  // minus one
    r += tooLarge & d;
    if (r >= d) [[unlikely]] {
        ++quotient;
        r -= d;
    }
    remainder = r;
    return quotient;
}

// dividend / divisor for two significands of at least 2^63: the quotient,
// which lies in (1/2, 2), to its first 64 significant bits, kept (top bit
// set), and rest, what lies below them as RoundsUp reads it: 2^63 exactly
// at a half of kept's last unit, more above a half, less below. The
// quotient is kept × 2^-63 where atLeastOne, else kept × 2^-64.
struct SignificandQuotient {
    std::uint64_t kept;
    std::uint64_t rest;
    bool atLeastOne;
};

// At or above 1 the quotient is 1 + (dividend - divisor) / divisor, whose
// first 64 bits below the point give the 63 kept beside the integer bit and
// the rounding bit; below 1 the first 64 bits below the point are all kept,
// and the remainder against half the divisor decides. reciprocal is
// ReciprocalOf(divisor).
constexpr SignificandQuotient DivideSignificands(std::uint64_t dividend, std::uint64_t divisor,
                                                 std::uint64_t reciprocal) {
    const bool atLeastOne = dividend >= divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient =
        QuotientOfTwoWords(atLeastOne ? dividend - divisor : dividend, 0, divisor, reciprocal, remainder);
    const std::uint64_t restAtLeastOne = ((quotient & 1) << 63) | static_cast<std::uint64_t>(remainder != 0);
    const std::uint64_t complement = divisor - remainder;  // remainder / divisor against 1/2
    const std::uint64_t restBelowOne = (static_cast<std::uint64_t>(remainder >= complement) << 63) |
                                       static_cast<std::uint64_t>(remainder > complement);
    // Chosen by a mask: a branch here would be mispredicted on every other quotient.
    const std::uint64_t atLeastOneMask = 0 - static_cast<std::uint64_t>(atLeastOne);
    const std::uint64_t kept =
        (((std::uint64_t{1} << 63) | (quotient >> 1)) & atLeastOneMask) | (quotient & ~atLeastOneMask);
    const std::uint64_t rest = (restAtLeastOne & atLeastOneMask) | (restBelowOne & ~atLeastOneMask);
    return {kept, rest, atLeastOne};
}

} // namespace dentaku::detail
