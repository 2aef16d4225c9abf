// The writer's integer steps after the rounding to 15 digits, each giving
// exactly what the plain algorithm gives: the digits as text sixteen bytes at
// a time with the count of those left without trailing zeros, and the
// exponent's text.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_order.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// The sixteen digits of 10 × n for 10^14 <= n < 10^15 (n's fifteen and a 0)
// as values 0..9, one byte each in memory order: d1..d8 of n / 10^7 and
// d9..d15, 0 of (n mod 10^7) × 10.
#if defined(__SSE2__) && defined(__x86_64__)
using SixteenBytes = __m128i;

// Both halves in the lanes of one register, by the reciprocals of
// EightDigitValues on 16-bit lanes: about a dozen vector operations for all
// sixteen digits.
inline SixteenBytes SixteenDigitValues(std::uint64_t n) {
    const auto first = static_cast<long long>(n / 10000000);
    const auto second = static_cast<long long>(n % 10000000 * 10);
    const __m128i halves = _mm_unpacklo_epi64(_mm_cvtsi64_si128(first), _mm_cvtsi64_si128(second));
    // half / 10^4 = (half × 0xd1b71759) >> 45 below 2^32.
    const __m128i upper = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(static_cast<int>(0xd1b71759))), 45);
    const __m128i lower = _mm_sub_epi32(halves, _mm_mul_epu32(upper, _mm_set1_epi32(10000)));
    const __m128i fours = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));  // 32-bit lanes below 10^4
    // lane / 100 = (lane × 5243) >> 19 below 43699; the remainder by a
    // multiply-add on the 32-bit lanes, which the compiler leaves one
    // instruction (a plain multiplication it makes five shifts and adds).
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    const __m128i belowHundred = _mm_sub_epi32(fours, _mm_madd_epi16(hundreds, _mm_set1_epi32(100)));
    const __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(belowHundred, 16));  // 16-bit lanes below 100
    // lane / 10 = (lane × 6554) >> 16 below 100, and the low 16 bits of that
    // product are the fraction: (lane mod 10) / 10 + lane × 0.4 / 2^16, which
    // times 10 is the last digit (the error stays below 0.01).
    const __m128i factor = _mm_set1_epi16(6554);
    const __m128i tens = _mm_mulhi_epu16(pairs, factor);
    const __m128i ones = _mm_mulhi_epu16(_mm_mullo_epi16(pairs, factor), _mm_set1_epi16(10));
    return _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
}

inline SixteenBytes AsText(SixteenBytes values) { return _mm_add_epi8(values, _mm_set1_epi8('0')); }

// How many of the digits are left without the trailing zeros: the last one
// not 0 found by one compare and a count of leading zero bits (d1 is never 0).
inline int SignificantDigits(SixteenBytes values) {
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(values, _mm_setzero_si128())));
    return static_cast<int>(std::bit_width((~zeros & 0xFFFF) | 1));
}

// bytes[i] for i < k, bytes[i - 1] from k on: room for one byte at k.
inline SixteenBytes OpenedAt(SixteenBytes bytes, const char* fromKMask) {
    const __m128i shifted = _mm_slli_si128(bytes, 1);
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fromKMask));
    return _mm_xor_si128(bytes, _mm_and_si128(_mm_xor_si128(bytes, shifted), mask));
}

inline void StoreSixteen(char* p, SixteenBytes bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes); }
#else
// Elsewhere the same on two words: bytes 0..7 and 8..15, the first byte the
// least significant.
struct SixteenBytes {
    std::uint64_t first, second;
};

inline SixteenBytes SixteenDigitValues(std::uint64_t n) {
    return {EightDigitValues(n / 10000000), EightDigitValues(n % 10000000 * 10)};
}

inline SixteenBytes AsText(SixteenBytes values) { return {values.first + kAsciiZeros, values.second + kAsciiZeros}; }

// The appended 0 sits in the highest byte of second; d1 is never 0, nor
// first. Where second is all zeros, first's trailing zeros come off as well.
// No count of a zero word: that would be a branch.
inline int SignificantDigits(SixteenBytes values) {
    const bool secondZero = values.second == 0;
    const int zerosInSecond = std::countl_zero(values.second | 1) / 8 + static_cast<int>(secondZero);
    const int zerosInFirst = std::countl_zero(values.first | 1) / 8;
    return 16 - zerosInSecond - (zerosInFirst & -static_cast<int>(secondZero));
}

inline SixteenBytes OpenedAt(SixteenBytes bytes, const char* fromKMask) {
    const SixteenBytes shifted{bytes.first << 8, (bytes.second << 8) | (bytes.first >> 56)};
    const std::uint64_t maskFirst = LoadLittleEndian64(fromKMask), maskSecond = LoadLittleEndian64(fromKMask + 8);
    return {bytes.first ^ ((bytes.first ^ shifted.first) & maskFirst),
            bytes.second ^ ((bytes.second ^ shifted.second) & maskSecond)};
}

inline void StoreSixteen(char* p, SixteenBytes bytes) {
    StoreLittleEndian64(p, bytes.first);
    StoreLittleEndian64(p + 8, bytes.second);
}
#endif

// Sixteen 0 bytes, then sixteen 0xFF: from kOpeningMasks.data() + 16 - k,
// the mask of OpenedAt for k from 0 to 16 (16 opens nothing). Aligned so
// that no load of it straddles two cache lines.
alignas(32) inline constexpr auto kOpeningMasks = [] {
    std::array<char, 32> masks{};
    for (std::size_t i = 16; i < masks.size(); ++i) masks[i] = static_cast<char>(0xFF);
    return masks;
}();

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
// MakeExponentText gives it, in the low five bytes (the top byte holds its
// length, the bytes between are 0).
inline std::uint64_t ExponentText(int exponent, int& length) {
    const std::uint64_t entry = kExponentTexts[static_cast<std::size_t>(exponent - kFirstShownExponent)];
    length = static_cast<int>(entry >> 56);
    return entry;
}

} // namespace dentaku::detail
