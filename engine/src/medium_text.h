// The reader's front end for texts of kShortTextMax + 1 to kMediumTextMax
// bytes, and for the shorter ones of 20 digits and more, most of them
// mantissas of 20 digits and more: the text classified with three 16-byte
// loads within it and its fields found once from the byte masks, as the
// short front end does, so that a long mantissa goes to its valuation
// without a second pass over the text. Texts it does not place (blanks,
// long exponents, few digits) go on to the general reader. Blanks need no
// class of their own: a blank is none of the bytes the syntax passes, so a
// text with one never follows it here.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_order.h"
#include "short_text.h"

namespace dentaku::detail {

// Every text it reads is at least kMediumTextMin bytes long, so that each
// of its loads fits within the text.
inline constexpr std::size_t kMediumTextMin = 16;
inline constexpr std::size_t kMediumTextMax = 48;

// Bit i set where byte i of the 48 is of the class; the top 16 bits clear.
struct WideByteClasses {
    std::uint64_t digits, separators, exponentMarks;
};

#if defined(__SSE2__)
// The classes of the 16 bytes at p + start, at bits start to start + 15.
[[gnu::always_inline]] inline WideByteClasses ClassifyBlock(const char* p, int start, __m128i separators) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + start));
    const __m128i value = _mm_sub_epi8(x, _mm_set1_epi8('0'));  // a digit's at most 9, unsigned
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    // 'E' | 0x20 is 'e', and no other byte becomes 'e' (ASCII's case bit).
    const __m128i mark = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    const auto bits = [start](__m128i lanes) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(lanes))) << start;
    };
    return {bits(digit), bits(_mm_cmpeq_epi8(x, separators)), bits(mark)};
}

// The text of kMediumTextMin to kMediumTextMax bytes at p, as three blocks
// of 16 bytes within it: the first, the last, and the second or, in texts
// of up to 32 bytes, the last again. Where blocks overlap, their bytes have
// the same classes in both.
[[gnu::always_inline]] inline WideByteClasses ClassifyMediumText(const char* p, int length, char separator) {
    const __m128i separators = _mm_set1_epi8(separator);
    const WideByteClasses first = ClassifyBlock(p, 0, separators);
    const WideByteClasses second = ClassifyBlock(p, std::min(16, length - 16), separators);
    const WideByteClasses last = ClassifyBlock(p, length - 16, separators);
    return {first.digits | second.digits | last.digits, first.separators | second.separators | last.separators,
            first.exponentMarks | second.exponentMarks | last.exponentMarks};
}
#else
[[gnu::always_inline]] inline WideByteClasses ClassifyMediumText(const char* p, int length, char separator) {
    return ClassifyByteByByte<WideByteClasses, kMediumTextMax>([p](int i) { return p[i]; }, length, separator);
}
#endif

// Where the fields of a text of kMediumTextMin to kMediumTextMax bytes lie
// (the last eight bytes are loaded for the exponent). Positions are from the
// text's start.
struct MediumFields {
    int signLength, integerEnd, fractionStart, fractionEnd;
    int exponent;  // its value, where the text has one of up to three digits
    bool negative;
    bool placed;  // follows the syntax (so has no blanks), and its exponent was read here
};

// The fields of the `length` bytes at p, kMediumTextMin to kMediumTextMax;
// no byte outside them is read.
[[gnu::always_inline]] inline MediumFields FindMediumFields(const char* p, int length, char separator) {
    const WideByteClasses classes = ClassifyMediumText(p, length, separator);
    const std::uint64_t outside = ~std::uint64_t{0} << length;  // length below 64
    const std::uint64_t inside = ~outside;
    const std::uint64_t nonDigits = ~classes.digits | outside;
    const auto at = [&](std::uint64_t mask, int i) { return static_cast<int>(((mask & inside) >> i) & 1); };

    const int signLength = IsSign(p[0]);
    const int integerEnd = NextSetBit(nonDigits, signLength);
    const int fractionStart = integerEnd + at(classes.separators, integerEnd);
    const int fractionEnd = NextSetBit(nonDigits, fractionStart);

    // The run of digits that ends the text, and the byte before it: the
    // exponent's digits and its sign or mark, where it has one. A text of
    // digits alone has no byte before them; any byte that is no sign will do.
    const int trailingDigits = std::countl_zero(~((classes.digits & inside) << (64 - length)));
    const int before = length - trailingDigits - 1;
    const char beforeExponent = before >= 0 ? p[before] : '0';
    const int hasExponent = at(classes.exponentMarks, fractionEnd);
    const bool exponentEndsText = fractionEnd + hasExponent * (1 + IsSign(beforeExponent)) ==
                                  length - (trailingDigits & -hasExponent);
    const bool followsSyntax = exponentEndsText & (fractionEnd > signLength);
    const bool exponentRead = (hasExponent == 0) | (trailingDigits <= kShortExponentDigits);

    const int exponentValue = ThreeDigitsValue(LoadLittleEndian64(p + length - 8) ^ kAsciiZeroBytes,
                                               std::min(trailingDigits, kShortExponentDigits));
    const int negation = -static_cast<int>(beforeExponent == '-');
    const int exponent = ((exponentValue ^ negation) - negation) & -hasExponent;
    const bool placed = followsSyntax & exponentRead;
    return {signLength, integerEnd, fractionStart, fractionEnd, exponent, p[0] == '-', placed};
}

} // namespace dentaku::detail
