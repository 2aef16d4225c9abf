// Integer steps shared by the software extended type and the engine's
// integer shortcuts, which round exactly as the extended operations do.
#pragma once

#include <cstdint>

namespace dentaku::detail {

__extension__ typedef unsigned __int128 Uint128;

// Whether a value kept with rest below it (rest as a fraction of 2^64 of the
// kept value's last unit) rounds up: nearest, ties to even. That is exactly
// where rest + (kept & 1) exceeds a half, so where adding 2^63 - 1 and the
// last bit to rest carries out of 64 bits: one addition and its carry, no
// branch, as on varied values the outcome cannot be predicted.
constexpr std::uint64_t RoundsUp(std::uint64_t kept, std::uint64_t rest) {
    constexpr std::uint64_t kHalfLessOne = (std::uint64_t{1} << 63) - 1;
    return static_cast<std::uint64_t>(rest + (kHalfLessOne + (kept & 1)) < rest);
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

} // namespace dentaku::detail
