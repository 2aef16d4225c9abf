// The writer's integer steps after the rounding to 15 digits, each giving
// exactly what the plain algorithm gives: the digits as text eight at a
// time, and the exponent's text.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_order.h"

namespace dentaku::detail {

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
// zeros, found with a count of leading zero bits in each half, without a
// branch on which half holds the last digit.
inline int WriteFifteenDigits(std::uint64_t n, char* out) {
    const std::uint64_t high = EightDigitValues(n / 100000000);  // 0, d1..d7
    const std::uint64_t low = EightDigitValues(n % 100000000);   // d8..d15
    StoreLittleEndian64(out, high + kAsciiZeros);
    StoreLittleEndian64(out + 8, low + kAsciiZeros);
    StoreLittleEndian64(out + 16, kAsciiZeros);
    StoreLittleEndian64(out + 24, kAsciiZeros);
    // The last digit sits in the highest byte; d1 is never 0, nor high. Where
    // low is 0, it holds eight zeros, not the seven its count with the low
    // bit set gives, and high's zeros come off as well. No count of a zero
    // word: that would be a branch.
    const int zerosInLow = std::countl_zero(low | 1) / 8 + static_cast<int>(low == 0);
    const int zerosInHigh = std::countl_zero(high | 1) / 8;
    return 15 - zerosInLow - (zerosInHigh & -static_cast<int>(low == 0));
}

// "E", a "-" where the exponent is negative and its digits without leading
// zeros (|exponent| < 1000), as one word, the first byte the least
// significant; its length goes to length.
constexpr std::uint64_t MakeExponentText(int exponent, int& length) {
    const auto negative = static_cast<unsigned>(exponent < 0);
    const unsigned size = negative != 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    const unsigned hundreds = (size * 41) >> 12;  // size / 100 below 1000
    const unsigned belowHundred = size - hundreds * 100;
    const unsigned tens = (belowHundred * 103) >> 10;
    const unsigned ones = belowHundred - tens * 10;
    const int digits = 1 + static_cast<int>(size >= 10) + static_cast<int>(size >= 100);
    const std::uint64_t threeDigits = (hundreds | (tens << 8) | (ones << 16)) + 0x303030;
    const std::uint64_t shown = threeDigits >> (8 * (3 - digits));  // leading zeros dropped
    length = 1 + static_cast<int>(negative) + digits;
    return 'E' | (static_cast<std::uint64_t>(negative) * ('-' << 8)) | (shown << (8 + 8 * negative));
}

// Every exponent the writer shows: E - 1 from -324 (the smallest subnormal)
// to 308 (the largest double), and those of the fixed forms between.
inline constexpr int kFirstShownExponent = -324;
inline constexpr int kLastShownExponent = 308;

// The exponent texts by table, each with its length in the top byte: one
// load in place of a few dependent multiplications.
constexpr auto kExponentTexts = [] {
    std::array<std::uint64_t, kLastShownExponent - kFirstShownExponent + 1> texts{};
    for (int exponent = kFirstShownExponent; exponent <= kLastShownExponent; ++exponent) {
        int length = 0;
        const std::uint64_t text = MakeExponentText(exponent, length);
        texts[static_cast<std::size_t>(exponent - kFirstShownExponent)] = text | (static_cast<std::uint64_t>(length) << 56);
    }
    return texts;
}();

// The text of an exponent from kFirstShownExponent to kLastShownExponent, as
// MakeExponentText gives it.
inline std::uint64_t ExponentText(int exponent, int& length) {
    const std::uint64_t entry = kExponentTexts[static_cast<std::size_t>(exponent - kFirstShownExponent)];
    length = static_cast<int>(entry >> 56);
    return entry & ((std::uint64_t{1} << 56) - 1);
}

} // namespace dentaku::detail
