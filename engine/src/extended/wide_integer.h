// Integer steps shared by the software extended type and the engine's
// integer shortcuts, which round exactly as the extended operations do.
#pragma once

#include <bit>
#include <cstdint>

#include "uint128.h"

namespace dentaku::detail {

// Whether a value kept with rest below it (rest as a fraction of 2^64 of the
// kept value's last unit) rounds up: nearest, ties to even. That is exactly
// where rest + (kept & 1) exceeds a half, so where adding 2^63 - 1 and the
// last bit to rest carries out of 64 bits: one addition and its carry, no
// branch, as on varied values the outcome cannot be predicted.
constexpr std::uint64_t RoundsUp(std::uint64_t kept, std::uint64_t rest) {
    constexpr std::uint64_t kHalfLessOne = (std::uint64_t{1} << 63) - 1;
    return static_cast<std::uint64_t>(rest + (kHalfLessOne + (kept & 1)) < rest);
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
