// The writer's integer steps, each giving exactly what the extended
// operations of the plain algorithm give: the 18-digit integer s from an
// exact product, its division by ten, the rounding at the 16th digit, and
// the digits as text, eight at a time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "byte_order.h"
#include "extended_rounding.h"

namespace dentaku::detail {

// 10^k is exact in extended up to 10^27; a 53-bit mantissa times it stays
// below 2^128 up to 10^22.
inline constexpr int kLargestExactProductScale = 22;

inline constexpr std::array<Uint128, kLargestExactProductScale + 1> kPowersOfTenInteger = [] {
    std::array<Uint128, kLargestExactProductScale + 1> powers{};
    Uint128 power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// x / 2^shift rounded to an integer, nearest with ties to even; 0 <= shift < 64.
inline std::uint64_t RoundShiftedToInteger(std::uint64_t x, int shift) {
    if (shift == 0) return x;
    const std::uint64_t quotient = x >> shift;
    const std::uint64_t rest = x & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return quotient + ((rest > half || (rest == half && (quotient & 1) != 0)) ? 1 : 0);
}

// A positive finite double times 10^k, 0 <= k <= kLargestExactProductScale,
// rounded to 64 significant bits as the extended multiplication rounds it,
// then to an integer, nearest with ties to even. The result must lie in
// [2^56, 2^64), as the writer's s does.
inline std::uint64_t ScaledToInteger(double magnitude, int k) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    int exponent = (biased != 0 ? biased : 1) - 1075;

    const Uint128 product = static_cast<Uint128>(mantissa) * kPowersOfTenInteger[static_cast<std::size_t>(k)];
    const auto high = static_cast<std::uint64_t>(product >> 64);
    std::uint64_t significand = static_cast<std::uint64_t>(product);
    if (high != 0) {  // more than 64 bits: round to 64, nearest with ties to even
        const int dropped = 64 - std::countl_zero(high);
        significand = static_cast<std::uint64_t>(product >> dropped);
        const std::uint64_t rest = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        exponent += dropped;
        if (rest > half || (rest == half && (significand & 1) != 0)) {
            if (++significand == 0) {
                significand = std::uint64_t{1} << 63;
                ++exponent;
            }
        }
    }
    // The value significand × 2^exponent is below 2^64 and at least 2^56.
    return exponent >= 0 ? significand << exponent : RoundShiftedToInteger(significand, -exponent);
}

// s / 10 for an integer s < 2^64, rounded to extended and then to an
// integer, nearest with ties to even. For s >= 10^17 the extended quotient
// keeps at least four bits below the point, too many for r / 10 (r the
// remainder) to round onto a half: the result is the quotient rounded once.
inline std::uint64_t DivideByTenRounded(std::uint64_t s) {
    const std::uint64_t quotient = s / 10;
    const std::uint64_t remainder = s % 10;
    return quotient + ((remainder > 5 || (remainder == 5 && (quotient & 1) != 0)) ? 1 : 0);
}

// The first 15 of the 18 digits of s, plus one where the 16th is 5 or more.
constexpr std::uint64_t RoundToFifteenDigits(std::uint64_t eighteen) { return (eighteen / 100 + 5) / 10; }

// The eight decimal digits of n < 10^8 as values 0..9, one per byte, the
// most significant in the lowest byte: a few multiplications by fixed-point
// reciprocals on lanes of the word, with no chain of divisions.
constexpr std::uint64_t EightDigitValues(std::uint64_t n) {
    std::uint64_t x = (n / 10000) | ((n % 10000) << 32);  // two 32-bit lanes below 10^4
    // lane / 100 = (lane × 5243) >> 19 below 43699; the lanes do not meet.
    const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007F0000007F;
    x = hundreds | ((x - hundreds * 100) << 16);  // four 16-bit lanes below 100
    // lane / 10 = (lane × 103) >> 10 below 179.
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
    return tens | ((x - tens * 10) << 8);
}

inline constexpr std::uint64_t kAsciiZeros = 0x3030303030303030;

// The digits of 10^14 <= n < 10^15 as text at out[1..15], '0' at out[0] and
// at out[16..31]; returns how many digits are left without the trailing
// zeros, found with one compare and a count of leading zero bits.
inline int WriteFifteenDigits(std::uint64_t n, char* out) {
    const std::uint64_t high = EightDigitValues(n / 100000000);  // 0, d1..d7
    const std::uint64_t low = EightDigitValues(n % 100000000);   // d8..d15
    StoreLittleEndian64(out, high + kAsciiZeros);
    StoreLittleEndian64(out + 8, low + kAsciiZeros);
    StoreLittleEndian64(out + 16, kAsciiZeros);
    StoreLittleEndian64(out + 24, kAsciiZeros);
    // The last digit sits in the highest byte; d1 is never 0.
    return low != 0 ? 15 - std::countl_zero(low) / 8 : 7 - std::countl_zero(high) / 8;
}

} // namespace dentaku::detail
