// The reader's front end for texts of up to 24 bytes, nearly all of those
// typed or written: the text copied into a padded buffer of its own, the
// whole copy classified with two 16-byte loads, the fields found by counting
// zeros in the byte masks, both runs of digits valued side by side and the
// scale applied by one 128-bit product. The value is computed without
// branches; two branches hand on what it does not read: texts outside its
// syntax or range (from the fields), and scales or roundings the one product
// cannot settle (to the extended scaling).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "extended_rounding.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku::detail {

// Longer than every typed or written text and every double in 17 digits;
// the 32 bytes classified leave room for the exponent of the longest.
inline constexpr std::size_t kShortTextMax = 24;
inline constexpr std::size_t kShortTextClassified = 32;

// The front end's loads reach this far before the text (a run's digits are
// loaded as the 16 bytes that end where the run ends) and
// kShortTextClassified bytes from its start.
inline constexpr std::size_t kShortTextReachBefore = 16;

// Up to 32 bytes copied by two loads and two stores of one width, from both
// ends, which overlap unless the count is twice the width: the usual way
// to copy a few bytes without a loop or a call.
template <std::size_t kWidth>
[[gnu::always_inline]] inline void CopyFromBothEnds(char* to, const char* from, std::size_t count) {
    __builtin_memcpy(to, from, kWidth);
    __builtin_memcpy(to + count - kWidth, from + count - kWidth, kWidth);
}

[[gnu::always_inline]] inline void CopyFewBytes(char* to, const char* from, std::size_t count) {
    if (count >= 16) {
        CopyFromBothEnds<16>(to, from, count);
    } else if (count >= 8) {
        CopyFromBothEnds<8>(to, from, count);
    } else if (count >= 4) {
        CopyFromBothEnds<4>(to, from, count);
    } else if (count != 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// A text of up to kShortTextMax bytes in a buffer of the reader's own,
// zeros before and after it, so that the front end's loads around the text
// read the copy alone: what they find outside the text is masked.
class ShortTextCopy {
public:
    [[gnu::always_inline]] explicit ShortTextCopy(std::string_view text) {
        std::memset(bytes_, 0, sizeof bytes_);
        CopyFewBytes(bytes_ + kShortTextReachBefore, text.data(), text.size());
    }
    ShortTextCopy(const ShortTextCopy&) = delete;
    ShortTextCopy& operator=(const ShortTextCopy&) = delete;

    const char* Text() const { return bytes_ + kShortTextReachBefore; }

private:
    alignas(16) char bytes_[kShortTextReachBefore + kShortTextClassified];
};

// The value of eight digit values 0..9, one per byte, the first byte the
// most significant: SWAR (SIMD within a register), pairs, then fours, then
// the two halves joined by one multiplication each.
constexpr std::uint64_t EightDigitValuesToInteger(std::uint64_t bytes) {
    bytes = bytes * 10 + (bytes >> 8);  // pairs
    return (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
}

// Bit i set where byte i of the 32 is of the class.
struct ByteClasses {
    std::uint32_t digits, separators, exponentMarks, blanks;
};

// The classes of the `length` bytes at p one by one, for targets without
// SSE2: the masks are built by position, so the byte order does not matter.
template <class Classes, int kBytes>
[[gnu::always_inline]] inline Classes ClassifyByteByByte(const char* p, int length, char separator) {
    using Mask = decltype(Classes::digits);
    static_assert(kBytes <= 8 * static_cast<int>(sizeof(Mask)));
    Classes classes{};
    for (int i = 0; i < std::min(length, kBytes); ++i) {
        const char c = p[i];
        const Mask bit = Mask{1} << i;
        if (c >= '0' && c <= '9') classes.digits |= bit;
        if (c == separator) classes.separators |= bit;
        if (c == 'e' || c == 'E') classes.exponentMarks |= bit;
        if (c == ' ') classes.blanks |= bit;
    }
    return classes;
}

#if defined(__SSE2__)
inline std::uint32_t ThirtyTwoBitMask(__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
           (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
}

// The 32 bytes at p, which must be readable.
[[gnu::always_inline]] inline ByteClasses ClassifyThirtyTwoBytes(const char* p, char separator) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto digits = [](__m128i x) {  // x - '0' at most 9, unsigned
        const __m128i value = _mm_sub_epi8(x, _mm_set1_epi8('0'));
        return _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    };
    const __m128i separators = _mm_set1_epi8(separator);
    // 'E' | 0x20 is 'e', and no other byte becomes 'e' (ASCII's case bit).
    const auto exponentMarks = [](__m128i x) {
        return _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    };
    const __m128i blanks = _mm_set1_epi8(' ');
    return {ThirtyTwoBitMask(digits(low), digits(high)),
            ThirtyTwoBitMask(_mm_cmpeq_epi8(low, separators), _mm_cmpeq_epi8(high, separators)),
            ThirtyTwoBitMask(exponentMarks(low), exponentMarks(high)),
            ThirtyTwoBitMask(_mm_cmpeq_epi8(low, blanks), _mm_cmpeq_epi8(high, blanks))};
}
#else
[[gnu::always_inline]] inline ByteClasses ClassifyThirtyTwoBytes(const char* p, char separator) {
    return ClassifyByteByByte<ByteClasses, 32>(p, 32, separator);
}
#endif

// Eight bytes as a word, the first the least significant, as
// LoadLittleEndian64 but always inlined.
[[gnu::always_inline]] inline std::uint64_t LoadWordAround(const char* p) {
    std::uint64_t word;
    __builtin_memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline constexpr std::uint64_t kAsciiZeroBytes = 0x3030303030303030;

#if defined(__SSE2__)
// Sixteen zero bytes, then sixteen of all ones: the sixteen from k on keep
// the top k bytes of a vector.
alignas(32) inline constexpr unsigned char kKeepTopBytes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The values 0..9 of the `count` digits (at most 16) ending at p + end, in
// the top bytes of a vector; the bytes before the digits become 0. The 16
// bytes before p + end must be readable.
[[gnu::always_inline]] inline __m128i RunDigitValues(const char* p, int end, int count) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end - 16));
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepTopBytes + count));
    return _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi8('0')), keep);
}

// Sixteen digit values, the first the most significant, as pairs in 16-bit
// lanes: d0 + 256 d1 becomes 10 d0 + d1 (the 2560 d1 falls above the byte).
inline __m128i DigitPairs(__m128i values) {
    const __m128i tens = _mm_mullo_epi16(values, _mm_set1_epi16(10));
    return _mm_and_si128(_mm_add_epi16(tens, _mm_srli_epi16(values, 8)), _mm_set1_epi16(0xFF));
}

// Two eight-digit halves in one word's 32-bit lanes, the first in the low one.
inline std::uint64_t JoinHalves(std::uint64_t halves) {
    return (halves & 0xFFFFFFFF) * 100000000 + (halves >> 32);
}

// The values of two runs of up to sixteen digits, ending at p + firstEnd and
// p + secondEnd, side by side: pairs, fours and eights by multiply-adds, as
// SIMD number parsers value digits.
[[gnu::always_inline]] inline void TwoRunValues(const char* p, int firstEnd, int firstCount, int secondEnd,
                                                int secondCount, std::uint64_t& first, std::uint64_t& second) {
    const __m128i hundredAndOne = _mm_set1_epi32(100 | (1 << 16));
    const __m128i fours = _mm_packs_epi32(
        _mm_madd_epi16(DigitPairs(RunDigitValues(p, firstEnd, firstCount)), hundredAndOne),
        _mm_madd_epi16(DigitPairs(RunDigitValues(p, secondEnd, secondCount)), hundredAndOne));
    const __m128i eights = _mm_madd_epi16(fours, _mm_set1_epi32(10000 | (1 << 16)));
    first = JoinHalves(static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights)));
    second = JoinHalves(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights))));
}
#else
// kTopBytes[k + 8] keeps the top k bytes of a word, none for k <= 0 and all
// for k >= 8; k runs from -8 to 32.
inline constexpr auto kTopBytes = [] {
    std::array<std::uint64_t, 41> masks{};
    for (int k = 1; k <= 32; ++k) masks[static_cast<std::size_t>(k + 8)] = ~std::uint64_t{0} << (8 * (8 - std::min(k, 8)));
    return masks;
}();

// The value of the `count` digits (at most 16) ending at p + end, from the
// two words before it; the bytes before the digits count for nothing.
[[gnu::always_inline]] inline std::uint64_t RunValue(const char* p, int end, int count) {
    const auto index = [](int k) { return static_cast<std::size_t>(k + 8); };
    const std::uint64_t last = (LoadWordAround(p + end - 8) ^ kAsciiZeroBytes) & kTopBytes[index(count)];
    const std::uint64_t first = (LoadWordAround(p + end - 16) ^ kAsciiZeroBytes) & kTopBytes[index(count - 8)];
    return EightDigitValuesToInteger(first) * 100000000 + EightDigitValuesToInteger(last);
}

[[gnu::always_inline]] inline void TwoRunValues(const char* p, int firstEnd, int firstCount, int secondEnd,
                                                int secondCount, std::uint64_t& first, std::uint64_t& second) {
    first = RunValue(p, firstEnd, firstCount);
    second = RunValue(p, secondEnd, secondCount);
}
#endif

// The value of the last `count` (at most 3) of the digit values in the top
// bytes of a word: pairs 10 d0 + d1 side by side, then one more digit.
inline int ThreeDigitsValue(std::uint64_t values, int count) {
    static constexpr std::uint32_t kKeep[4] = {0, 0xFF0000, 0xFFFF00, 0xFFFFFF};
    const auto digits = static_cast<std::uint32_t>(values >> 40) & kKeep[count];  // d0 | d1 << 8 | d2 << 16
    const std::uint32_t pairs = digits * 10 + (digits >> 8);
    return static_cast<int>((pairs & 0xFF) * 10 + (digits >> 16));
}

// The first position at or after `from` whose bit is set; the mask has a bit
// set at or after it.
inline int NextSetBit(std::uint64_t mask, int from) { return std::countr_zero(mask >> from) + from; }

// Below 10^19 < 2^64 the accumulation is exact, as the plain one.
inline constexpr int kShortMantissaDigits = 19;
inline constexpr int kShortRunDigits = 16;
// Below 500 after two digits, so all three are taken.
inline constexpr int kShortExponentDigits = 3;

inline bool IsSign(char c) { return c == '+' || c == '-'; }

// Where the fields of a text of up to kShortTextMax bytes lie, and whether
// the front end reads it.
struct ShortFields {
    int signLength, integerEnd, fractionStart, fractionEnd, length;
    int trailingDigits;  // the run of digits that ends the text: the exponent's, where it has one
    int hasExponent;     // 0 or 1
    bool exponentNegative;
    bool negative;
    bool followsSyntax;  // the whole text, read without blanks
    bool fits;           // up to 16 digits in each part, 19 in all, 3 in the exponent
    std::uint32_t blanks;  // bit i set where byte i of the text is a blank
};

// Whether a text fails for its blanks alone, where the separator is no
// blank: one with nothing but blanks (or nothing), or with a blank that has
// another byte before it and after it; blanks may only lead and trail. The
// lowest set bit isolated as x & -x, the highest through its leading zeros.
inline bool FailsForBlanks(std::uint64_t blanks, std::uint64_t inside) {
    const std::uint64_t others = ~blanks & inside;
    const std::uint64_t fromFirstOther = ~((others & (0 - others)) - 1);
    const std::uint64_t upToLastOther = ~std::uint64_t{0} >> std::countl_zero(others | 1);
    return (others == 0) | ((blanks & fromFirstOther & upToLastOther) != 0);
}

// The fields of the `length` bytes at p. The bytes from p up to p +
// kShortTextClassified and the kShortTextReachBefore before p must be
// readable (a ShortTextCopy's); those outside the text count for nothing.
[[gnu::always_inline]] inline ShortFields FindShortFields(const char* p, int length, char separator) {
    const ByteClasses classes = ClassifyThirtyTwoBytes(p, separator);
    const std::uint64_t outside = ~std::uint64_t{0} << length;
    const std::uint64_t inside = ~outside;
    // Every field ends at the first byte that is not a digit, or at the end.
    const std::uint64_t nonDigits = ~std::uint64_t{classes.digits} | outside;
    const auto at = [&](std::uint32_t mask, int i) { return static_cast<int>(((mask & inside) >> i) & 1); };

    const bool nonEmpty = length != 0;
    const int signLength = IsSign(p[0]) & nonEmpty;
    const int integerEnd = NextSetBit(nonDigits, signLength);
    const int fractionStart = integerEnd + at(classes.separators, integerEnd);
    const int fractionEnd = NextSetBit(nonDigits, fractionStart);
    const int integerDigits = integerEnd - signLength;
    const int fractionDigits = fractionEnd - fractionStart;

    // An exponent's digits are the run of digits that ends the text; the
    // byte before them is its sign or the mark. (The low half of the shifted
    // mask is clear: the 1 changes nothing but tells the compiler so.)
    const int trailingDigits = std::countl_zero(~(((classes.digits & inside) << 32) << (32 - length)) | 1);
    const char beforeExponent = p[length - trailingDigits - 1];
    const int hasExponent = at(classes.exponentMarks, fractionEnd);
    // Without an exponent the mantissa ends the text; with one, its digits
    // follow the mark and the sign, if any. Bitwise, not logical: these are
    // decided without branches.
    const bool exponentEndsText = fractionEnd + hasExponent * (1 + IsSign(beforeExponent)) ==
                                  length - (trailingDigits & -hasExponent);
    // The mantissa needs one byte, a lone separator will do.
    const bool followsSyntax = exponentEndsText & (fractionEnd > signLength);
    const bool fits = (integerDigits <= kShortRunDigits) & (fractionDigits <= kShortRunDigits) &
                      (integerDigits + fractionDigits <= kShortMantissaDigits) &
                      ((hasExponent == 0) | (trailingDigits <= kShortExponentDigits));
    const bool negative = (p[0] == '-') & nonEmpty;
    return {signLength, integerEnd, fractionStart, fractionEnd, length, trailingDigits, hasExponent,
            beforeExponent == '-', negative, followsSyntax, fits, static_cast<std::uint32_t>(classes.blanks & inside)};
}

// Whether a text of the `length` bytes at p, with these fields, fails for
// certain where the separator is no blank: outside the syntax without
// blanks, with blanks that cannot lead or trail it, or with an exponent of
// four digits and more that leaves one over. Exponent digits are taken while
// below 500: the first not 0 and from 5 up, three of them reach it. (The
// syntax holds only without blanks, so the trailing digits are the
// exponent's.)
[[gnu::always_inline]] inline bool ShortTextFails(const char* p, const ShortFields& fields) {
    const std::uint64_t inside = ~(~std::uint64_t{0} << fields.length);
    const bool exponentFails = fields.followsSyntax & (fields.hasExponent != 0) &
                               (fields.trailingDigits > kShortExponentDigits) &
                               (p[fields.length - fields.trailingDigits] >= '5');
    return (!fields.followsSyntax & (fields.blanks == 0)) | exponentFails | FailsForBlanks(fields.blanks, inside);
}

struct ShortValue {
    std::uint64_t mantissa;  // the digits of both parts as one integer
    int scale;               // the exponent less the number of fraction digits
};

// The mantissa and scale of a text the front end reads (fits set), from the
// same readable bytes as FindShortFields.
[[gnu::always_inline]] inline ShortValue ValueShortText(const char* p, const ShortFields& fields) {
    const int fractionDigits = fields.fractionEnd - fields.fractionStart;
    std::uint64_t integerPart, fractionPart;
    TwoRunValues(p, fields.integerEnd, fields.integerEnd - fields.signLength, fields.fractionEnd, fractionDigits,
                 integerPart, fractionPart);
    const int exponentValue = ThreeDigitsValue(LoadWordAround(p + fields.length - 8) ^ kAsciiZeroBytes,
                                               std::min(fields.trailingDigits, kShortExponentDigits));
    // Negated and kept by masks, not by branches.
    const int negation = -static_cast<int>(fields.exponentNegative);
    const int exponent = ((exponentValue ^ negation) - negation) & -fields.hasExponent;
    return {integerPart * tables::kPowersOfTenBelowTwoTo64[fractionDigits] + fractionPart, exponent - fractionDigits};
}

// n × 10^scale for 1 <= n < 2^64, rounded to a double as the extended steps
// of the scaling round it, by one 64-bit product with the top half h of the
// factor of both steps (the table of ScaleToDoubleByOneProduct). The exact
// value E lies in [h, h + 2) in units of h's last bit, and the steps' result
// within two units of E's 64th bit of it, which is at most one of h's: so
// rounding the steps' result and h differ only where a midpoint between
// doubles lies within h - 2 to h + 4, as the check below puts it; there, or
// where the result leaves the normal doubles by a binade, decided is false
// (about one value in two hundred). Any n and scale give some result without
// a branch; the caller keeps it only where they are valid.
struct ScaledShort {
    double value;
    bool decided;
};

inline ScaledShort ScaleShortMantissa(std::uint64_t n, int scale) {
    // Beyond the table's scales, on either side, the last factor's result
    // is no normal double (n >= 1 times 10^308), so not decided.
    constexpr auto kLastIndex =
        static_cast<unsigned>(tables::kLastOneFactorScaling - tables::kFirstOneFactorScaling);
    const unsigned index = std::min(static_cast<unsigned>(scale - tables::kFirstOneFactorScaling), kLastIndex);
    const tables::OneFactorScaling& factor = tables::kOneFactorScalings[index];
    const int leadingZeros = std::countl_zero(n | 1);
    const auto h = static_cast<std::uint64_t>((static_cast<Uint128>(n << leadingZeros) * factor.high) >> 64);
    const int droppedBits = 11 - static_cast<int>(~h >> 63);  // below the double's 53
    const std::uint64_t mantissa = h >> droppedBits;         // 2^52 <= mantissa < 2^53
    const std::uint64_t dropped = h & ((std::uint64_t{1} << droppedBits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (droppedBits - 1);
    // The power of two of the mantissa's last bit: normal one binade inside
    // at the bottom, and below the top binade, so that rounding up cannot
    // reach infinity.
    const int exponent = droppedBits + 128 + factor.exponent - leadingZeros;
    const bool normal = (exponent > kLowestDoubleExponent + 11) & (exponent < kHighestDoubleExponent + 11);
    const bool nearMidpoint = dropped - (half - 4) <= 5;  // half - 4 <= dropped <= half + 1
    const bool decided = !nearMidpoint & normal;
    return {AssembleDouble(mantissa + static_cast<std::uint64_t>(dropped > half), exponent), decided};
}

} // namespace dentaku::detail
