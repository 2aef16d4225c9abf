// The reader's front end for texts of up to 24 bytes, nearly all of those
// typed or written: the text gathered into words of its own by loads within
// it, held in registers, the words classified as two 16-byte vectors, the
// fields found by counting zeros in the byte masks, both runs of digits
// valued side by side from sixteen bytes of the text (or of its words, for
// a shorter one) and the scale applied by one 128-bit product. The value
// is computed without branches; two branches hand on what it does not read:
// texts outside its syntax or range (from the fields), and scales or
// roundings the one product cannot settle (to the extended scaling).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The vector paths move 64-bit words in and out of SSE2 registers, which only
// x86-64 can; 32-bit x86 takes the word-at-a-time paths, as other processors do.
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "byte_order.h"
#include "extended_rounding.h"
#include "one_product_margin.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku::detail {

// Longer than every typed or written text and every double in 17 digits.
inline constexpr std::size_t kShortTextMax = 24;

// How ShortTextWords loads a text of each length, 0..kShortTextMax, from
// within it: one of eight bytes and more as three words loaded from where
// eight bytes fit and shifted to their place; one of four to seven as two
// four-byte words from either end, which overlap; one of one to three as
// its first, middle and last byte. The loads of the other two widths read
// eight zero bytes instead. Taken from a table rather than decided by
// conditions, which the compiler would make branches on the length: texts
// of every length come in shuffled, and such a branch would be missed about
// every other text.
struct ShortTextLoads {
    std::uintptr_t eightFromText, fourFromText, bytesFromText;  // all ones where that width reads the text, else 0
    std::uintptr_t sixteenFromText;  // all ones where the text has sixteen bytes and more, else 0
    std::uint64_t wordKeep[3];   // all ones, or 0 for a word past the text
    std::uint8_t wordAt[3];      // where word k's eight bytes start
    std::uint8_t wordShift[3];   // the bits loaded before byte 8k, shifted out
    std::uint8_t fourAt, fourShift;      // the second four-byte word's start, and how far up it goes
    std::uint8_t middle, middleShift;    // the middle byte, and how far up it goes
    std::uint8_t last, lastShift;        // the last byte, likewise
    std::uint8_t endShift;               // how far word 0 goes up to end a text of one to seven bytes
    std::uint64_t endKeep;               // all ones for such a text, else 0
};

// Not inline: the table's address is then known without the dynamic linker.
constexpr auto kShortTextLoads = [] {
    std::array<ShortTextLoads, kShortTextMax + 1> plans{};
    for (int length = 0; length <= static_cast<int>(kShortTextMax); ++length) {
        ShortTextLoads& plan = plans[static_cast<std::size_t>(length)];
        const std::uintptr_t all = ~std::uintptr_t{0};
        plan.eightFromText = length >= 8 ? all : 0;
        plan.fourFromText = length >= 4 && length < 8 ? all : 0;
        plan.bytesFromText = length >= 1 && length < 4 ? all : 0;
        plan.sixteenFromText = length >= 16 ? all : 0;
        const int length8 = std::max(length, 8);
        for (int k = 0; k < 3; ++k) {
            const int at = std::min(8 * k, length8 - 8);  // for k = 2 the last eight bytes' start
            const bool pastText = 8 * k - at >= 8;
            plan.wordAt[k] = static_cast<std::uint8_t>(at);
            plan.wordShift[k] = static_cast<std::uint8_t>(pastText ? 0 : 8 * (8 * k - at));
            plan.wordKeep[k] = pastText ? 0 : ~std::uint64_t{0};
        }
        const int length4 = std::clamp(length, 4, 7);
        plan.fourAt = static_cast<std::uint8_t>(length4 - 4);
        plan.fourShift = static_cast<std::uint8_t>(8 * (length4 - 4));
        const int length1 = std::clamp(length, 1, 3);
        plan.middle = static_cast<std::uint8_t>(length1 / 2);
        plan.middleShift = static_cast<std::uint8_t>(8 * (length1 / 2));
        plan.last = static_cast<std::uint8_t>(length1 - 1);
        plan.lastShift = static_cast<std::uint8_t>(8 * (length1 - 1));
        plan.endShift = static_cast<std::uint8_t>(length >= 1 && length < 8 ? 64 - 8 * length : 0);
        plan.endKeep = length >= 1 && length < 8 ? ~std::uint64_t{0} : 0;
    }
    return plans;
}();

// first where the mask is all ones, else otherwise: a pointer chosen
// without a branch, which on shuffled texts would be missed.
inline const char* ChosenByMask(const char* first, const char* otherwise, std::uintptr_t mask) {
    return reinterpret_cast<const char*>((reinterpret_cast<std::uintptr_t>(first) & mask) |
                                         (reinterpret_cast<std::uintptr_t>(otherwise) & ~mask));
}

// The text's bytes where the mask is all ones, else eight zero bytes.
inline const char* TextOrZeros(std::string_view text, std::uintptr_t fromText) {
    static constexpr char kZeros[8] = {};
    return ChosenByMask(text.data(), kZeros, fromText);
}

// A text of up to kShortTextMax bytes as words, the first byte the least
// significant of the first: the text's bytes and zeros after them, built
// from loads within the text alone (kShortTextLoads), and kept in registers:
// a store read back by a load of other bounds waits until the store is
// written to the cache, which held up every text.
class ShortTextWords {
public:
    [[gnu::always_inline]] explicit ShortTextWords(std::string_view text)
        : text_(text.data()) {
        const ShortTextLoads& plan = kShortTextLoads[text.size()];
        sixteen_ = plan.sixteenFromText;
        const char* const eight = TextOrZeros(text, plan.eightFromText);
        const auto load = [&](int k) { return LoadLittleEndian64(eight + plan.wordAt[k]); };
        const auto word = [&](int k) { return (load(k) >> plan.wordShift[k]) & plan.wordKeep[k]; };
        const char* const four = TextOrZeros(text, plan.fourFromText);
        const std::uint64_t fourToSeven =
            LoadLittleEndian32(four) | std::uint64_t{LoadLittleEndian32(four + plan.fourAt)} << plan.fourShift;
        const char* const few = TextOrZeros(text, plan.bytesFromText);
        const auto byte = [few](int i) { return std::uint64_t{static_cast<unsigned char>(few[i])}; };
        const std::uint64_t oneToThree = byte(0) | byte(plan.middle) << plan.middleShift | byte(plan.last) << plan.lastShift;
        words_[0] = word(0) | fourToSeven | oneToThree;
        for (int k = 1; k < 3; ++k) words_[k] = word(k);
        // Word 2 is loaded from the eight bytes that end a text of eight and
        // more, and reads zeros for a shorter one.
        end_ = load(2) | ((words_[0] << plan.endShift) & plan.endKeep);
    }

    // The word of bytes 0..7, 8..15 or 16..23.
    std::uint64_t TextWord(int k) const { return words_[k]; }

    // The eight bytes that end the text, its last byte the most significant;
    // zeros stand for those before a text of fewer.
    std::uint64_t EndWord() const { return end_; }

    const char* Data() const { return text_; }

    // All ones where the text has sixteen bytes and more, else 0.
    std::uintptr_t Sixteen() const { return sixteen_; }

private:
    const char* text_;
    std::uintptr_t sixteen_;
    std::uint64_t words_[3];
    std::uint64_t end_;
};

// The same words as bytes in text order, with zeros in two words before
// them and one after, for looks at any place near the text on processors
// without SSE2, which take the words one byte or word at a time.
class ShortTextBytes {
public:
    [[gnu::always_inline]] explicit ShortTextBytes(const ShortTextWords& words) {
        std::memset(bytes_, 0, kBefore);
        for (int k = 0; k < 3; ++k) StoreLittleEndian64(bytes_ + kBefore + 8 * k, words.TextWord(k));
        std::memset(bytes_ + kBefore + 24, 0, sizeof bytes_ - kBefore - 24);
    }

    // Byte i, for -16 <= i < 32: the text's, or 0 outside it.
    char Byte(int i) const { return bytes_[kBefore + i]; }

    // The eight bytes from `start` on, for -16 <= start <= 24, as one word.
    std::uint64_t Word(int start) const { return LoadLittleEndian64(bytes_ + kBefore + start); }

private:
    static constexpr int kBefore = 16;
    alignas(16) char bytes_[kBefore + 32];
};

// The value of eight digit values 0..9, one per byte, the first byte the
// most significant: SWAR (SIMD within a register), pairs, then fours, then
// the two halves joined by one multiplication each.
constexpr std::uint64_t EightDigitValuesToInteger(std::uint64_t bytes) {
    bytes = bytes * 10 + (bytes >> 8);  // pairs
    return (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
}

// Bit i set where byte i of the text is of the class; bits past it may be
// set too.
struct ByteClasses {
    std::uint32_t digits, separators, exponentMarks, blanks;
    std::uint32_t signs, minus;  // '+' or '-', and '-'
};

// The classes of the `length` bytes byteAt(0), byteAt(1)... one by one, for
// targets without SSE2: the masks are built by position, so the byte order
// does not matter.
template <class Classes, int kBytes, class ByteAt>
[[gnu::always_inline]] inline Classes ClassifyByteByByte(ByteAt byteAt, int length, char separator) {
    using Mask = decltype(Classes::digits);
    static_assert(kBytes <= 8 * static_cast<int>(sizeof(Mask)));
    Classes classes{};
    for (int i = 0; i < std::min(length, kBytes); ++i) {
        const char c = byteAt(i);
        const Mask bit = Mask{1} << i;
        if (c >= '0' && c <= '9') classes.digits |= bit;
        if (c == separator) classes.separators |= bit;
        if (c == 'e' || c == 'E') classes.exponentMarks |= bit;
        if constexpr (requires { classes.blanks; }) {
            if (c == ' ') classes.blanks |= bit;
        }
        if constexpr (requires { classes.signs; }) {
            if (c == '+' || c == '-') classes.signs |= bit;
            if (c == '-') classes.minus |= bit;
        }
    }
    return classes;
}

#if defined(__SSE2__) && defined(__x86_64__)
inline std::uint32_t ThirtyTwoBitMask(__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
           (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
}

[[gnu::always_inline]] inline ByteClasses ClassifyShortText(const ShortTextWords& text, int /*length*/,
                                                           char separator) {
    const __m128i low = _mm_set_epi64x(static_cast<long long>(text.TextWord(1)), static_cast<long long>(text.TextWord(0)));
    const __m128i high = _mm_cvtsi64_si128(static_cast<long long>(text.TextWord(2)));
    const auto digits = [](__m128i x) {  // x - '0' at most 9, unsigned
        const __m128i value = _mm_sub_epi8(x, _mm_set1_epi8('0'));
        return _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    };
    const __m128i separators = _mm_set1_epi8(separator);
    // 'E' | 0x20 is 'e', and no other byte becomes 'e' (ASCII's case bit).
    const auto exponentMarks = [](__m128i x) {
        return _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    };
    // '+' and '-' are 0x2B and 0x2D: the one bit apart cleared.
    const auto signs = [](__m128i x) {
        const __m128i offSign = _mm_sub_epi8(x, _mm_set1_epi8('+'));
        return _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(2), offSign), _mm_setzero_si128());
    };
    const __m128i minus = _mm_set1_epi8('-');
    // No blanks: the texts the front end values have none, and the others
    // find theirs by ShortTextBlanks.
    return {ThirtyTwoBitMask(digits(low), digits(high)),
            ThirtyTwoBitMask(_mm_cmpeq_epi8(low, separators), _mm_cmpeq_epi8(high, separators)),
            ThirtyTwoBitMask(exponentMarks(low), exponentMarks(high)),
            0,
            ThirtyTwoBitMask(signs(low), signs(high)),
            ThirtyTwoBitMask(_mm_cmpeq_epi8(low, minus), _mm_cmpeq_epi8(high, minus))};
}

// Bit i set where byte i of the text is a blank; bits past it may be set too.
inline std::uint32_t ShortTextBlanks(const ShortTextWords& text) {
    const __m128i low = _mm_set_epi64x(static_cast<long long>(text.TextWord(1)), static_cast<long long>(text.TextWord(0)));
    const __m128i high = _mm_cvtsi64_si128(static_cast<long long>(text.TextWord(2)));
    const __m128i blanks = _mm_set1_epi8(' ');
    return ThirtyTwoBitMask(_mm_cmpeq_epi8(low, blanks), _mm_cmpeq_epi8(high, blanks));
}
#else
[[gnu::always_inline]] inline ByteClasses ClassifyShortText(const ShortTextWords& words, int length, char separator) {
    const ShortTextBytes text(words);
    return ClassifyByteByByte<ByteClasses, kShortTextMax>([&text](int i) { return text.Byte(i); }, length, separator);
}

inline std::uint32_t ShortTextBlanks(const ShortTextWords& words) {
    const ShortTextBytes text(words);
    return ClassifyByteByByte<ByteClasses, kShortTextMax>([&text](int i) { return text.Byte(i); },
                                                          static_cast<int>(kShortTextMax), '.')
        .blanks;
}
#endif

inline constexpr std::uint64_t kAsciiZeroBytes = 0x3030303030303030;

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen zero bytes, sixteen of all ones and sixteen zero bytes: the
// sixteen from 16 - k on keep the lanes from k on, those from 32 - k on the
// lanes below k.
alignas(64) inline constexpr unsigned char kLaneRanges[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// The values 0..9 of the `count` digits (at most 16) ending at byte `end`,
// in a vector of the sixteen bytes from max(end - 16, 0) on, the other
// lanes 0; their value comes out times 10^shift, shift the lanes after the
// last digit. The bytes are read from base, the text where it has sixteen
// bytes and more, else sixteen zero bytes with fromWords ORed in: the
// text's first two words, which then hold all of it.
[[gnu::always_inline]] inline __m128i RunDigitValues(const char* base, __m128i fromWords, int end, int count,
                                                     int& shift) {
    const auto start = static_cast<std::ptrdiff_t>(std::max(end - 16, 0));
    const __m128i bytes =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + start)), fromWords);
    const std::ptrdiff_t last = end - start;  // the digits are lanes last - count .. last - 1
    const __m128i keep =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneRanges + 16 - last + count)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneRanges + 32 - last)));
    shift = static_cast<int>(16 - last);
    return _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi8('0')), keep);
}

// The inverses of 5^k modulo 2^64, k = 0..16: v × 10^k divided by 10^k
// exactly as (v × 10^k >> k) × that inverse, modulo 2^64.
inline constexpr auto kInversesOfPowersOfFive = [] {
    std::array<std::uint64_t, 17> inverses{};
    std::uint64_t power = 1;
    for (auto& inverse : inverses) {
        std::uint64_t x = power;  // correct to 3 bits, as every odd number is its own inverse modulo 8
        for (int i = 0; i < 5; ++i) x *= 2 - power * x;  // each step doubles the correct bits
        inverse = x;
        power *= 5;
    }
    return inverses;
}();

// Sixteen digit values, the first the most significant, as pairs in 16-bit
// lanes: d0 + 256 d1 times 1 + 2560 is d0 + 256 (10 d0 + d1) modulo 2^16
// (the 655360 d1 falls above it), so its high byte is the pair's value.
inline __m128i DigitPairs(__m128i values) {
    __m128i factor = _mm_set1_epi16(1 + 2560);
    // One multiplication, not the four shifts and additions the compiler
    // would make of it by the constant.
    __asm__("" : "+x"(factor));
    return _mm_srli_epi16(_mm_mullo_epi16(values, factor), 8);
}

// The values of two runs of up to sixteen digits, ending at bytes firstEnd
// and secondEnd, side by side: pairs, fours and eights by multiply-adds, as
// SIMD number parsers value digits.
[[gnu::always_inline]] inline void TwoRunValues(const ShortTextWords& text, int firstEnd, int firstCount,
                                                int secondEnd, int secondCount, std::uint64_t& first,
                                                std::uint64_t& second) {
    // The text where it has sixteen bytes and more, else sixteen zero bytes
    // (where every run ends before byte 16, so that start is 0).
    const std::uintptr_t sixteen = text.Sixteen();
    const char* const base = ChosenByMask(text.Data(), reinterpret_cast<const char*>(kLaneRanges), sixteen);
    const __m128i fromWords =
        _mm_andnot_si128(_mm_set1_epi64x(static_cast<long long>(sixteen)),
                         _mm_set_epi64x(static_cast<long long>(text.TextWord(1)), static_cast<long long>(text.TextWord(0))));
    int firstShift, secondShift;
    const __m128i firstValues = RunDigitValues(base, fromWords, firstEnd, firstCount, firstShift);
    const __m128i secondValues = RunDigitValues(base, fromWords, secondEnd, secondCount, secondShift);
    const __m128i hundredAndOne = _mm_set1_epi32(100 | (1 << 16));
    const __m128i fours = _mm_packs_epi32(_mm_madd_epi16(DigitPairs(firstValues), hundredAndOne),
                                          _mm_madd_epi16(DigitPairs(secondValues), hundredAndOne));
    // Each run's two eight-digit halves in the 32-bit lanes of a 64-bit
    // one, the first in the low lane: joined as first × 10^8 + second.
    const __m128i eights = _mm_madd_epi16(fours, _mm_set1_epi32(10000 | (1 << 16)));
    const __m128i runs = _mm_add_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(100000000)), _mm_srli_epi64(eights, 32));
    const auto exactly = [](std::uint64_t scaled, int shift) {
        return (scaled >> shift) * kInversesOfPowersOfFive[static_cast<std::size_t>(shift)];
    };
    first = exactly(static_cast<std::uint64_t>(_mm_cvtsi128_si64(runs)), firstShift);
    second = exactly(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(runs, runs))), secondShift);
}
#else
// kTopBytes[k + 8] keeps the top k bytes of a word, none for k <= 0 and all
// for k >= 8; k runs from -8 to 32.
inline constexpr auto kTopBytes = [] {
    std::array<std::uint64_t, 41> masks{};
    for (int k = 1; k <= 32; ++k) masks[static_cast<std::size_t>(k + 8)] = ~std::uint64_t{0} << (8 * (8 - std::min(k, 8)));
    return masks;
}();

// The value of the `count` digits (at most 16) ending at byte `end`, from
// the two words before it; the bytes before the digits count for nothing.
[[gnu::always_inline]] inline std::uint64_t RunValue(const ShortTextBytes& text, int end, int count) {
    const auto index = [](int k) { return static_cast<std::size_t>(k + 8); };
    const std::uint64_t last = (text.Word(end - 8) ^ kAsciiZeroBytes) & kTopBytes[index(count)];
    const std::uint64_t first = (text.Word(end - 16) ^ kAsciiZeroBytes) & kTopBytes[index(count - 8)];
    return EightDigitValuesToInteger(first) * 100000000 + EightDigitValuesToInteger(last);
}

[[gnu::always_inline]] inline void TwoRunValues(const ShortTextWords& text, int firstEnd, int firstCount,
                                                int secondEnd, int secondCount, std::uint64_t& first,
                                                std::uint64_t& second) {
    const ShortTextBytes bytes(text);
    first = RunValue(bytes, firstEnd, firstCount);
    second = RunValue(bytes, secondEnd, secondCount);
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
// set at or after it. (By the builtin, undefined for 0, so that no test for
// 0 is compiled in.)
inline int NextSetBit(std::uint32_t mask, int from) { return __builtin_ctz(mask >> from) + from; }
inline int NextSetBit(std::uint64_t mask, int from) { return __builtin_ctzll(mask >> from) + from; }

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
    int exponentDigits;  // after the mark and its sign; 0 without a mark
    int exponent;        // their value with its sign, where there are at most three
    bool negative;
    bool followsSyntax;  // the whole text, read without blanks (and so, where the separator is none, without any)
    bool fits;           // followsSyntax, up to 16 digits in each part, 19 in all, 3 in the exponent
};

// The fields of a text of `length` bytes, along the syntax: each run of
// digits ends at the first byte that is not a digit, and the class of the
// byte there decides what follows. The separator is neither a blank nor 0,
// the bytes past the text. Bitwise, not logical: these are decided without
// branches.
[[gnu::always_inline]] inline ShortFields FindShortFields(const ShortTextWords& text, int length, char separator) {
    const ByteClasses classes = ClassifyShortText(text, length, separator);
    const auto at = [](std::uint32_t mask, int i) { return static_cast<int>((mask >> i) & 1); };
    // Every byte past the text is 0, no digit: every run ends by the end.
    const std::uint32_t nonDigits = ~classes.digits;
    const int signLength = at(classes.signs, 0);
    const int integerEnd = NextSetBit(nonDigits, signLength);
    const int fractionStart = integerEnd + at(classes.separators, integerEnd);
    const int fractionEnd = NextSetBit(nonDigits, fractionStart);
    const int hasMark = at(classes.exponentMarks, fractionEnd);
    const int exponentSign = hasMark & at(classes.signs, fractionEnd + 1);
    const int exponentStart = fractionEnd + hasMark + exponentSign;
    const int exponentEnd = NextSetBit(nonDigits, exponentStart);  // without a mark fractionEnd again
    const int exponentDigits = length - exponentStart;
    const int exponentValue = ThreeDigitsValue(text.EndWord() ^ kAsciiZeroBytes,
                                               std::min(exponentDigits, kShortExponentDigits));
    // Negated by a mask, not by a branch.
    const int negation = -(exponentSign & at(classes.minus, fractionEnd + 1));
    const int integerDigits = integerEnd - signLength;
    const int fractionDigits = fractionEnd - fractionStart;
    // The mantissa needs one byte, a lone separator will do. Each limit as a
    // difference that is negative where the text breaks it, all of them at
    // once by the sign of their OR.
    const int syntaxLeeway = (fractionEnd - signLength - 1) | (exponentEnd - length);  // the latter at most 0
    const int limitLeeway = (kShortRunDigits - integerDigits) | (kShortRunDigits - fractionDigits) |
                            (kShortMantissaDigits - integerDigits - fractionDigits) |
                            (kShortExponentDigits - exponentDigits);
    return {signLength,
            integerEnd,
            fractionStart,
            fractionEnd,
            length,
            exponentDigits,
            (exponentValue ^ negation) - negation,
            at(classes.minus, 0) != 0,
            syntaxLeeway >= 0,
            (syntaxLeeway | limitLeeway) >= 0};
}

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

// Whether a text with these fields fails for
// certain where the separator is no blank: outside the syntax without
// blanks, with blanks that cannot lead or trail it, or with an exponent of
// four digits and more that leaves one over. Exponent digits are taken while
// below 500: the first not 0 and from 5 up, three of them reach it. (The
// syntax holds only without blanks, so the trailing digits are the
// exponent's.)
[[gnu::always_inline]] inline bool ShortTextFails(const ShortTextWords& text, const ShortFields& fields) {
    const std::uint64_t inside = ~(~std::uint64_t{0} << fields.length);
    // The exponent's first digit read from the text itself where it has
    // four and more, else a zero byte (the words would have to be stored on
    // every text to be indexed); chosen by a mask, not by a branch.
    const bool longExponent = fields.followsSyntax & (fields.exponentDigits > kShortExponentDigits);
    const auto fromText = 0 - static_cast<std::uintptr_t>(longExponent);
    static constexpr char kZero = 0;
    // The offset is cleared too, so that no pointer past the text is formed.
    const std::ptrdiff_t offset = (fields.length - fields.exponentDigits) & static_cast<std::ptrdiff_t>(fromText);
    const bool exponentFails = *ChosenByMask(text.Data() + offset, &kZero, fromText) >= '5';
    const std::uint64_t blanks = ShortTextBlanks(text) & inside;
    return (!fields.followsSyntax & (blanks == 0)) | exponentFails | FailsForBlanks(blanks, inside);
}

struct ShortValue {
    std::uint64_t mantissa;  // the digits of both parts as one integer
    int scale;               // the exponent less the number of fraction digits
};

// The mantissa and scale of a text the front end reads (fits set).
[[gnu::always_inline]] inline ShortValue ValueShortText(const ShortTextWords& text, const ShortFields& fields) {
    const int fractionDigits = fields.fractionEnd - fields.fractionStart;
    std::uint64_t integerPart, fractionPart;
    TwoRunValues(text, fields.integerEnd, fields.integerEnd - fields.signLength, fields.fractionEnd, fractionDigits,
                 integerPart, fractionPart);
    return {integerPart * tables::kPowersOfTenBelowTwoTo64[fractionDigits] + fractionPart,
            fields.exponent - fractionDigits};
}

// n × 10^scale for 1 <= n < 2^64, rounded to a double as the extended steps
// of the scaling round it, by one 64-bit product with the top half h of the
// factor of both steps (the table of ScaleToDoubleByOneProduct). The exact
// value E lies in [h, h + 2) in units of h's last bit, and the steps' result
// within two units of E's 64th bit of it, which is at most one of h's: so
// rounding the steps' result and h differ only where a midpoint between
// doubles lies within h - 2 to h + 4, inside kShortMantissaWindow (proved by
// a program); there, or where the result leaves the normal doubles by a
// binade, decided is false (about one value in two hundred). Any n and scale
// give some result without a branch; the caller keeps it only where they are
// valid.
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
    const auto belowTop = static_cast<int>(~h >> 63);  // h's top bit at 63 or 62
    const std::uint64_t significand = h << belowTop;
    // The power of two of significand's last bit: normal one binade inside
    // at the bottom, and below the top binade, so that rounding up cannot
    // reach infinity.
    const int exponent = 128 - belowTop + factor.exponent - leadingZeros;
    const bool normal = (exponent > kLowestDoubleExponent) & (exponent < kHighestDoubleExponent);
    const bool nearMidpoint =
        NearMidpoint(significand, reader::kShortMantissaWindow.below, reader::kShortMantissaWindow.above);
    const bool decided = !nearMidpoint & normal;
    // Where decided, significand lies off every midpoint: no tie to break.
    return {RoundOffMidpointToDouble(significand, exponent), decided};
}

} // namespace dentaku::detail
