// The writer's s: |d| scaled by 10^scale and rounded to an integer, in 64-bit
// integers. Each step is the extended operation of the plain algorithm done
// on the fields: the exact product or quotient of two 64-bit significands,
// rounded to 64 bits (nearest, ties to even), and at the end the rounding to
// an integer. The same steps in the same order give the same bits on either
// extended type, with no trip through the x87 and no branch on the value
// beyond the choice between multiplying and dividing.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "extended_rounding.h"
#include "writer_powers.h"

namespace dentaku::detail::writer {

// A positive extended value: significand × 2^exponent, the top bit set. The
// writer's values stay far inside the extended range, so there are no
// subnormals, infinities or signs to carry.
struct Fields {
    std::uint64_t significand;
    int exponent;
};

inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Whether a value kept with rest below it (rest as a fraction of 2^64 of its
// last unit) rounds up, nearest with ties to even: exactly where
// rest + (kept & 1) exceeds a half, that is where adding 2^63 - 1 and the
// last bit to rest carries out of 64 bits.
constexpr std::uint64_t RoundsUp(std::uint64_t kept, std::uint64_t rest) {
    return static_cast<std::uint64_t>(rest + ((kTopBit - 1) + (kept & 1)) < rest);
}

// kept × 2^exponent plus rest below it, rounded to 64 bits; a carry out of
// them gives 2^63 one exponent up.
constexpr Fields Round(std::uint64_t kept, std::uint64_t rest, int exponent) {
    kept += RoundsUp(kept, rest);
    const auto carried = static_cast<std::uint64_t>(kept == 0);
    return {kept | (carried << 63), exponent + static_cast<int>(carried)};
}

// A positive finite double, exactly (subnormals normalized).
constexpr Fields FromDouble(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    const int leadingZeros = std::countl_zero(mantissa | 1);  // mantissa is not 0: no branch for 0
    return {mantissa << leadingZeros, (biased != 0 ? biased : 1) - 1075 - leadingZeros};
}

// a × b, rounded. The product of two significands in [2^63, 2^64) has its
// top bit at 127 or 126; in the second case it moves up by one.
constexpr Fields Multiply(Fields a, Fields b) {
    const Uint128 product = static_cast<Uint128>(a.significand) * b.significand;
    const auto high = static_cast<std::uint64_t>(product >> 64), low = static_cast<std::uint64_t>(product);
    const std::uint64_t shift = ~high >> 63;
    const std::uint64_t kept = (high << shift) | ((low >> 63) & shift);
    return Round(kept, low << shift, a.exponent + b.exponent + 64 - static_cast<int>(shift));
}

// A divisor with its reciprocal floor((2^128 - 1) / d) - 2^64 (Möller and
// Granlund, "Improved division by invariant integers", 2011), so that a
// division takes two multiplications.
struct Divisor {
    Fields value;
    std::uint64_t reciprocal;
};

constexpr Divisor MakeDivisor(Fields value) {
    const std::uint64_t d = value.significand;
    return {value, static_cast<std::uint64_t>(((static_cast<Uint128>(~d) << 64) | ~std::uint64_t{0}) / d)};
}

// high × 2^64 / d for high < d, exact: the quotient, and the remainder in
// remainder. The first correction is as likely as not, so it is made
// without a branch; the second is rare.
constexpr std::uint64_t QuotientOfTwoWords(std::uint64_t high, const Divisor& divisor, std::uint64_t& remainder) {
    const std::uint64_t d = divisor.value.significand;
    const Uint128 estimate = static_cast<Uint128>(divisor.reciprocal) * high + (static_cast<Uint128>(high + 1) << 64);
    auto quotient = static_cast<std::uint64_t>(estimate >> 64);
    std::uint64_t r = 0 - quotient * d;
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

// a / b, rounded. The ratio of the significands lies in (1/2, 2): at or
// above 1 it is 1 + (a - b) / b, whose first 64 bits below the point give
// the 63 kept beside the top bit and the rounding bit; below 1 all 64 bits
// below the point are kept, and the remainder against half the divisor
// decides the rounding.
constexpr Fields Divide(Fields a, const Divisor& b) {
    const std::uint64_t dividend = a.significand, divisor = b.value.significand;
    const bool atLeastOne = dividend >= divisor;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = QuotientOfTwoWords(atLeastOne ? dividend - divisor : dividend, b, remainder);
    const std::uint64_t restAtLeastOne = ((quotient & 1) << 63) | static_cast<std::uint64_t>(remainder != 0);
    const std::uint64_t complement = divisor - remainder;
    const std::uint64_t restBelowOne =
        (static_cast<std::uint64_t>(remainder >= complement) << 63) | static_cast<std::uint64_t>(remainder > complement);
    // Chosen by a mask: a branch here would be mispredicted on every other quotient.
    const std::uint64_t atLeastOneMask = 0 - static_cast<std::uint64_t>(atLeastOne);
    const std::uint64_t kept = ((kTopBit | (quotient >> 1)) & atLeastOneMask) | (quotient & ~atLeastOneMask);
    const std::uint64_t rest = (restAtLeastOne & atLeastOneMask) | (restBelowOne & ~atLeastOneMask);
    return Round(kept, rest, a.exponent - b.value.exponent - 64 + static_cast<int>(atLeastOne));
}

template <std::size_t N>
constexpr std::array<Divisor, N> AsDivisors(const tables::PowerOfTenFields (&powers)[N]) {
    std::array<Divisor, N> divisors{};
    for (std::size_t i = 0; i < N; ++i) divisors[i] = MakeDivisor({powers[i].significand, powers[i].exponent});
    return divisors;
}

// Not inline, as the tables they come from: read without the global offset table.
constexpr auto kDivisorsOnes = AsDivisors(tables::kWriterPowersOfTenOnes);
constexpr auto kDivisorsThirtyTwos = AsDivisors(tables::kWriterPowersOfTenThirtyTwos);

constexpr Fields Factor(const tables::PowerOfTenFields& power) { return {power.significand, power.exponent}; }

// The smallest and largest scales the writer applies: 18 - K for K from -323
// (the smallest subnormal) to 309.
inline constexpr int kSmallestScale = 18 - 309;
inline constexpr int kLargestScale = 18 + 323;

// |d| × 10^scale by the rounded steps of the plain scaling, by
// 10^(|scale| mod 32) and then, unless it is 10^0, by
// 10^(32 × (|scale| div 32)), rounded to an integer (nearest, ties to even).
// The first factor is taken even where it is 10^0, which changes nothing.
// The second is skipped by a branch: the values a calculator shows (about
// 10^-14 to 10^18) never need it, and a multiplication on their path costs
// more than the branch mispredicted on the doubles of other magnitudes.
// The result must lie in [2^56, 2^64), as the writer's s does.
[[gnu::always_inline]] inline std::uint64_t ScaledToInteger(double magnitude, int scale) {
    Fields x = FromDouble(magnitude);
    const unsigned size = scale < 0 ? 0u - static_cast<unsigned>(scale) : static_cast<unsigned>(scale);
    const unsigned ones = size % 32, thirtyTwos = size / 32;
    if (scale >= 0) {
        x = Multiply(x, Factor(tables::kWriterPowersOfTenOnes[ones]));
        if (thirtyTwos != 0) x = Multiply(x, Factor(tables::kWriterPowersOfTenThirtyTwos[thirtyTwos]));
    } else {
        x = Divide(x, kDivisorsOnes[ones]);
        if (thirtyTwos != 0) x = Divide(x, kDivisorsThirtyTwos[thirtyTwos]);
    }
    // x lies in [2^56, 2^64): 0 to 7 bits below the units.
    const int fractionBits = -x.exponent;
    const std::uint64_t integer = x.significand >> fractionBits;
    const std::uint64_t rest = (x.significand << (63 - fractionBits)) << 1;
    return integer + RoundsUp(integer, rest);
}

} // namespace dentaku::detail::writer
