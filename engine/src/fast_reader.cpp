// The fast reader. Each path gives the plain reader's bits (plain_reader.cpp:
// every digit accumulated in the extended format, every scale by the three
// rounded factors); what makes it so, by the text's length:
//
//   up to 24 bytes  ReadShortText (short_text.h): the fields from masks of
//                   the bytes' classes, with no branch on the length. A
//                   mantissa of at most 19 digits is the plain accumulation's
//                   N exactly (each step exact below 10^19 < 2^64); one product
//                   scales it, kept only where no midpoint between doubles
//                   lies within its error bound of the exact value, which
//                   the plain steps' result also lies within
//                   (ScaleShortMantissa, kShortMantissaWindow); elsewhere
//                   Finish, below. Texts it finds failing fail by the same
//                   grammar (ShortTextFails); more digits go on as a medium
//                   text; the rest to ReadText.
//   25 to 48 bytes  ReadMediumText (medium_text.h): the fields once, then a
//                   mantissa of more than 19 significant digits valued in
//                   line as ReadLongMantissa values it (LongMantissaValue),
//                   every other text to ReadText.
//   longer          ReadText, and ReadLongRuns once a run reaches 24 digits.
//
// Below them: ReadText accumulates as the plain reader does, exactly in an
// integer up to 19 digits; scales of up to 10^31 it applies to such an N by one
// exact product or a quotient rounded in integers as the extended operation and
// the rounding to a double round it (RoundIntegerToDouble, DivideByPowerOfTen,
// which give up near a midpoint); Finish scales N by one product where that
// decides (ScaleToDoubleByOneProduct, kExactMantissaMargin), else by the plain
// steps in integers, which round as the extended operations (ScaleToDouble),
// else in the extended format itself (FinishInExtended). ReadLongMantissa keeps
// the first 21 significant digits, as only they can change N
// (kDigitsThatCount), and counts the rest, each of which multiplies N by ten,
// rounded; one product decides it within a margin for those roundings, else
// FinishLongMantissa takes the plain steps in integers.
//
// The margins and windows (one_product_margin.h) are derived from the table
// in exact arithmetic by tools/bounds/one_product_margin.py. The engine's
// tests hold every path against the plain reader on tables of cases at its
// edges and on random texts of each shape; the golden files and the reading
// fuzzer (bit for bit against the plain reader) do the same.
#include "dentaku/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "byte_order.h"
#include "dentaku/exceptions.h"
#include "extended_rounding.h"
#include "medium_text.h"
#include "one_product_margin.h"
#include "powers_of_ten.h"
#include "reading_steps.h"
#include "scaling.h"
#include "short_text.h"

namespace dentaku {
namespace {

using detail::EightDigitValuesToInteger;
using detail::Extended;
using detail::RoundedTo64Bits;
using detail::reader::AnyLane;
using detail::reader::DigitValue;
using detail::reader::FinishInExtended;
using detail::reader::IsDigit;
using detail::reader::kDigitsForOneProduct;
using detail::reader::kNotANumber;
using detail::reader::LoadSixteen;
using detail::reader::ParseExponentToEnd;
using detail::reader::SixteenBytes;
using detail::reader::SkipRepeated;

// An extended value's biased exponent less this is the power of two of its
// significand's last bit.
constexpr int kBiasAndPoint = 16383 + 63;

// A double rounded from N > 0 scaled, given the text's sign by its bit (a
// sign as varied as the texts: no branch); overflow where it rounded to
// infinity.
ReadResult FromRounded(double rounded, bool negative) {
    if (std::isinf(rounded)) return {ReadStatus::Overflow, 0.0};
    const std::uint64_t sign = static_cast<std::uint64_t>(negative) << 63;
    return {ReadStatus::Ok, std::bit_cast<double>(std::bit_cast<std::uint64_t>(rounded) | sign)};
}

// As FinishInExtended for N > 0 given as integers: the scaling's steps in
// integers, exactly as the extended ones round, where the result is a normal
// double; the rest (zeros, subnormals, beyond the double range) in extended.
ReadResult FinishUnpacked(detail::UnpackedExtended n, std::int64_t scale, bool negative) {
    double rounded;
    if (scale > detail::kScaleToZero && detail::ScaleToDouble(n, static_cast<int>(scale), rounded)) [[likely]]
        return FromRounded(rounded, negative);
    const auto biased = static_cast<std::uint16_t>(n.exponent + kBiasAndPoint);
    return FinishInExtended(Extended::FromBits(biased, n.significand), scale, negative);
}

// Where the result is a normal double, one product nearly always decides it.
bool InOneProductsRange(std::int64_t scale) {
    return scale >= tables::kFirstOneFactorScaling && scale <= tables::kLastOneFactorScaling;
}

// N scaled by 10^scale, negated where the text has a "-", rounded to a double.
[[gnu::noinline]] ReadResult Finish(std::uint64_t n, std::int64_t scale, bool negative) {
    if (n == 0) return FinishInExtended(Extended{}, scale, negative);
    const int leadingZeros = std::countl_zero(n);
    const detail::UnpackedExtended unpacked{n << leadingZeros, -leadingZeros};
    double rounded;
    if (InOneProductsRange(scale) &&
        detail::ScaleToDoubleByOneProduct(unpacked, static_cast<int>(scale), detail::reader::kExactMantissaMargin,
                                          rounded)) [[likely]]
        return FromRounded(rounded, negative);
    return FinishUnpacked(unpacked, scale, negative);
}

// Eight bytes: are they all digits? Each high nibble 3, and adding 6 to each
// low nibble carries nowhere.
constexpr bool AreEightDigits(std::uint64_t bytes) {
    return ((bytes & 0xF0F0F0F0F0F0F0F0) | (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

// The value of eight digit bytes, the first the most significant.
constexpr std::uint64_t EightDigitsValue(std::uint64_t bytes) { return EightDigitValuesToInteger(bytes - 0x3030303030303030); }

// Any mantissa of up to 19 significant digits is below 10^19 < 2^64, so every
// accumulation step is exact in the extended format.
constexpr std::int64_t kDigitsAlwaysExact = 19;

// Up to `left` more digits into n, exactly; p moves past them. Eight at a
// time, and the last few with one load too: from p where eight bytes fit
// before textEnd, otherwise the eight ending at end, which the caller keeps
// within the text.
void TakeExactDigits(const char*& p, const char* end, const char* textEnd, std::uint64_t& n, int& left) {
    while (left >= 8 && end - p >= 8) {
        n = n * 100000000 + EightDigitsValue(detail::LoadLittleEndian64(p));
        p += 8;
        left -= 8;
    }
    const std::ptrdiff_t rest = end - p;
    const int count = static_cast<int>(rest < left ? rest : left);  // below 8
    if (count == 0) return;
    const std::uint64_t bytes = textEnd - p >= 8 ? detail::LoadLittleEndian64(p)
                                                 : detail::LoadLittleEndian64(end - 8) >> (8 * (8 - rest));
    // The subtraction borrows only upwards, from the bytes after the digits
    // taken, which the shift drops.
    n = n * tables::kPowersOfTenBelowTwoTo64[count] +
        EightDigitValuesToInteger((bytes - 0x3030303030303030) << (8 * (8 - count)));
    p += count;
    left -= count;
}

// The rest of a run of digits that has reached 24, found 32 bytes at a time; n becomes the value of its last 19 digits. That is all the
// caller keeps: a mantissa of at most kDigitsAlwaysExact significant digits
// has nothing but zeros before them, in this run and before it.
[[gnu::noinline]] const char* AccumulateLongRun(const char* p, const char* end, std::uint64_t& n) {
    const auto notDigits = [](SixteenBytes bytes) { return (bytes - static_cast<unsigned char>('0')) > 9; };
    while (end - p >= 32 && !AnyLane(notDigits(LoadSixteen(p)) | notDigits(LoadSixteen(p + 16)))) p += 32;
    while (p != end && IsDigit(*p)) ++p;
    const char* last = p - kDigitsAlwaysExact;
    n = 0;
    int left = static_cast<int>(kDigitsAlwaysExact);
    TakeExactDigits(last, p, p, n, left);  // 24 digits and more: the word ending at p lies in the run
    return p;
}

// Takes digits into n, wrapping modulo 2^64; returns the end of the digits.
// The caller keeps n only where it has at most kDigitsAlwaysExact
// significant digits. A run that reaches 24 digits is finished by
// AccumulateLongRun where kLongRuns is set; otherwise it gives nullptr, so
// that the common path carries no call.
template <bool kLongRuns>
[[gnu::always_inline]] inline const char* AccumulateWrapping(const char* p, const char* end, std::uint64_t& n) {
    const char* const start = p;
    while (end - p >= 8) {
        const std::uint64_t bytes = detail::LoadLittleEndian64(p);
        if (!AreEightDigits(bytes)) break;
        n = n * 100000000 + EightDigitsValue(bytes);
        p += 8;
        if (p - start == 24) {
            if constexpr (kLongRuns) return AccumulateLongRun(p, end, n);
            return nullptr;
        }
    }
    for (; p != end; ++p) {
        const unsigned digit = DigitValue(*p);
        if (digit > 9) break;
        n = n * 10 + digit;
    }
    return p;
}

// Digits from the first nonzero one on, over both parts of the mantissa.
[[gnu::noinline]] std::int64_t SignificantDigits(const char* integer, const char* integerEnd, const char* fraction,
                                                 const char* fractionEnd) {
    integer = SkipRepeated(integer, integerEnd, '0');
    if (integer != integerEnd) return (integerEnd - integer) + (fractionEnd - fraction);
    return fractionEnd - SkipRepeated(fraction, fractionEnd, '0');
}

// The digits after the first kDigitsAlwaysExact significant ones that can
// still change N: N is then at least 10^18, after one more digit at least
// 10^19 and after two at least 10^20 > 2^66. From there on N × 10, rounded,
// is at least 2^69 and has a last unit of at least 2^5, so adding a digit,
// less than half of that unit, rounds back to it: each further digit only
// makes N its product by ten, rounded.
constexpr int kDigitsThatCount = 2;

// Beyond the exact digits and the two that count, each digit multiplies N by
// at least 10 × (1 - 2^-64): after this many, N lies beyond the extended
// range (about 1.19 × 10^4932), whatever the digits.
constexpr std::ptrdiff_t kDigitsBeyondTheRange = 5000;

// The top 64 bits of an integer 2^63 <= v < 2^127 and their exponent;
// exact where v has at most 64 significant bits.
constexpr detail::UnpackedExtended Truncated(detail::Uint128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    const int leadingZeros = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
    return {static_cast<std::uint64_t>((v << leadingZeros) >> 64), 64 - leadingZeros};
}

// The largest exponent of an unpacked extended value within the format's range.
constexpr int kHighestExtendedExponent = 32766 - kBiasAndPoint;

// The first digits of a mantissa that decide N (kDigitsAlwaysExact and
// kDigitsThatCount), exactly, below 10^21.
constexpr int kLeadingDigits = static_cast<int>(kDigitsAlwaysExact) + kDigitsThatCount;

// The bytes of a word from lane `first` on (the first byte is lane 0): all
// for first <= 0, none for first >= 8. Two shifts, as one of 64 bits is
// undefined.
constexpr std::uint64_t LanesFrom(int first) {
    const int clamped = std::clamp(first, 0, 8);
    return (~std::uint64_t{0} << (4 * clamped)) << (4 * clamped);
}

// The significant digits of a mantissa as one run: digit j lies at s + j
// before the separator, at s + j + gap after it (gap 1 where a separator
// lies among them, else 0).
struct SignificantRun {
    const char* s;
    std::ptrdiff_t beforeSeparator;
    int gap;
};

// The run of significant digits that starts at s in the integer part.
inline SignificantRun RunFromIntegerPart(const char* s, const char* integerEnd, const char* fraction) {
    return {s, integerEnd - s, static_cast<int>(fraction - integerEnd)};
}

// The digit offsets of the three words that value the first 20 digits.
constexpr int kWordOffsets[3] = {0, 8, 12};

// For each count of digits before the separator up to 20, the bytes of each
// of those words that lie after it; one look-up rather than a clamp per word.
constexpr auto kLanesAfterSeparator = [] {
    std::array<std::array<std::uint64_t, 3>, 21> lanes{};
    for (std::size_t before = 0; before < lanes.size(); ++before)
        for (std::size_t word = 0; word < 3; ++word)
            lanes[before][word] = LanesFrom(static_cast<int>(before) - kWordOffsets[word]);
    return lanes;
}();

// Significant digits offset..offset + 7 of the run as one word, from two
// loads: the separator's lane dropped without a loop over the bytes. Reads
// no further than s + offset + 7 + gap.
inline std::uint64_t EightSignificantDigits(SignificantRun run, std::ptrdiff_t offset, std::uint64_t afterSeparator) {
    const std::uint64_t before = detail::LoadLittleEndian64(run.s + offset);
    const std::uint64_t after = detail::LoadLittleEndian64(run.s + offset + run.gap);
    return before ^ ((before ^ after) & afterSeparator);
}

// The first kLeadingDigits significant digits of a mantissa in three parts;
// the 21st is 0 where the text has only 20.
struct TwentyOneDigits {
    std::uint64_t first16, next4, twentyFirst;
};

// Their value, times ten where the text has only 20: at least 10^20, below
// 10^21.
constexpr detail::Uint128 ValueOf(TwentyOneDigits digits) {
    return static_cast<detail::Uint128>(digits.first16) * 100000 + (digits.next4 * 10 + digits.twentyFirst);
}

// The first kLeadingDigits digits of a run of at least 20: three words and
// one byte, all within the first 20 digits but the 21st, which is read only
// where it exists.
inline TwentyOneDigits FirstTwentyOneDigits(SignificantRun run, bool hasTwentyFirst) {
    const auto& lanes =
        kLanesAfterSeparator[static_cast<std::size_t>(std::min<std::ptrdiff_t>(run.beforeSeparator, 20))];
    const std::uint64_t first16 = EightDigitsValue(EightSignificantDigits(run, kWordOffsets[0], lanes[0])) * 100000000 +
                                  EightDigitsValue(EightSignificantDigits(run, kWordOffsets[1], lanes[1]));
    // Digits 12..19; the first four, which first16 holds, cleared.
    const std::uint64_t next4 = EightDigitValuesToInteger(
        (EightSignificantDigits(run, kWordOffsets[2], lanes[2]) - 0x3030303030303030) & 0xFFFFFFFF00000000);
    const char* const twentyFirst = run.s + 20 + (run.beforeSeparator > 20 ? 0 : run.gap);
    // A byte known to exist where there is no 21st digit; its value is masked.
    const char* const loaded = hasTwentyFirst ? twentyFirst : run.s;
    return {first16, next4, DigitValue(*loaded) & (0 - static_cast<std::uint64_t>(hasTwentyFirst))};
}

// The top 64 bits of 2^66 <= v < 2^70 and their exponent: the high word
// has 58 to 61 leading zeros, so both shifts below are in range.
constexpr detail::UnpackedExtended TruncatedTwentyOneDigits(detail::Uint128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64), low = static_cast<std::uint64_t>(v);
    const int leadingZeros = std::countl_zero(high | 1);  // high is never 0: no test for it
    return {(high << leadingZeros) | (low >> (64 - leadingZeros)), 64 - leadingZeros};
}

// N × 10 + digit, each step rounded to 64 bits: one of the plain steps for
// the digits that count.
constexpr detail::Uint128 TimesTenPlusRounded(detail::Uint128 n, std::uint64_t digit) {
    return RoundedTo64Bits(RoundedTo64Bits(n * 10) + digit);
}

// N after its first 20 or 21 significant digits and `rest` digits more, by
// the plain steps: the first 19 exact, the next one or two in 128-bit
// integers, each further one as N × 10, rounded; kNotANumber where N leaves
// the extended range.
[[gnu::noinline]] ReadResult FinishLongMantissa(TwentyOneDigits digits, bool hasTwentyFirst, std::ptrdiff_t rest,
                                                std::int64_t scale, bool negative) {
    detail::Uint128 n = digits.first16 * 1000 + digits.next4 / 10;  // the first 19 digits
    n = TimesTenPlusRounded(n, digits.next4 % 10);
    if (hasTwentyFirst) n = TimesTenPlusRounded(n, digits.twentyFirst);
    if (rest > kDigitsBeyondTheRange) return kNotANumber;
    detail::UnpackedExtended value = Truncated(n);  // n >= 10^18, of at most 64 significant bits
    for (; rest != 0; --rest) value = detail::MultiplyRounded(value, tables::kScalingFactorsOnes[1]);
    if (value.exponent > kHighestExtendedExponent) return kNotANumber;
    return FinishUnpacked(value, scale, negative);
}

// The run of a mantissa's significant digits from its first nonzero one.
[[gnu::noinline]] SignificantRun RunAfterZeros(const char* integer, const char* integerEnd, const char* fraction,
                                               const char* fractionEnd) {
    integer = SkipRepeated(integer, integerEnd, '0');
    if (integer != integerEnd) return RunFromIntegerPart(integer, integerEnd, fraction);
    return {SkipRepeated(fraction, fractionEnd, '0'), 0, 0};
}

// A mantissa of more than kDigitsAlwaysExact significant digits, its digits
// already checked. Its first kLeadingDigits decide N (kDigitsThatCount); each
// one after them only multiplies N by ten, rounded, so they are counted, not
// read. For the usual lengths, one product then decides the result, with a
// margin for the plain steps' roundings; elsewhere those steps are taken.
[[gnu::always_inline]] inline ReadResult LongMantissaValue(const char* integer, const char* integerEnd,
                                                         const char* fraction, const char* fractionEnd,
                                                         std::int64_t scale, bool negative) {
    // Zeros before the digits are rare: passed out of line.
    const SignificantRun run =
        integer != integerEnd && *integer != '0'
            ? RunFromIntegerPart(integer, integerEnd, fraction)
            : RunAfterZeros(integer, integerEnd, fraction, fractionEnd);
    const std::ptrdiff_t digits = (fractionEnd - run.s) - run.gap;
    const bool hasTwentyFirst = digits > 20;
    // D, or 10 × D where the text has only 20 digits: the same value
    // scaled by one power less.
    const TwentyOneDigits leading = FirstTwentyOneDigits(run, hasTwentyFirst);
    const detail::Uint128 d21 = ValueOf(leading);
    const int taken = 20 + static_cast<int>(hasTwentyFirst);
    const std::ptrdiff_t rest = digits - taken;
    const std::int64_t scaled = scale + digits - kLeadingDigits;
    if (rest <= kDigitsForOneProduct && InOneProductsRange(scaled)) [[likely]] {
        double rounded;
        if (detail::ScaleToDoubleByOneProduct(TruncatedTwentyOneDigits(d21), static_cast<int>(scaled),
                                              detail::reader::LongMantissaMargin(taken, rest), rounded)) [[likely]]
            return FromRounded(rounded, negative);
    }
    return FinishLongMantissa(leading, hasTwentyFirst, rest, scale, negative);
}

// The same, out of line, for the general reader; the medium front end
// takes it inline.
[[gnu::noinline]] ReadResult ReadLongMantissa(const char* integer, const char* integerEnd, const char* fraction,
                                              const char* fractionEnd, std::int64_t scale, bool negative) {
    return LongMantissaValue(integer, integerEnd, fraction, fractionEnd, scale, negative);
}

ReadResult ReadLongRuns(std::string_view text, char decimalSeparator);

// The common case, a mantissa below 2^64 scaled by one factor, without the
// extended format where it would change nothing: every accumulation step is
// exact, so it is done in an integer. Longer mantissas take their first 19
// significant digits in an integer too and the rest as the plain algorithm
// does. Texts with a run of 24 digits or more start again with kLongRuns set.
template <bool kLongRuns>
ReadResult ReadText(std::string_view text, char decimalSeparator) {
    const char* p = text.data();
    const char* const end = p + text.size();
    p = SkipRepeated(p, end, ' ');
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    std::uint64_t n = 0;
    const char* const integerDigits = p;
    // With long runs, leading zeros are passed once here, so that neither
    // the count of significant digits nor the long mantissa scans them again.
    const char* const integerSignificant = p = kLongRuns ? SkipRepeated(p, end, '0') : p;
    const char* const integerEnd = p = AccumulateWrapping<kLongRuns>(p, end, n);
    if (!kLongRuns && p == nullptr) return ReadLongRuns(text, decimalSeparator);
    const char* fractionDigits = p;
    const char* fractionSignificant = p;
    if (p != end && *p == decimalSeparator) {
        fractionDigits = fractionSignificant = ++p;
        if (kLongRuns && integerSignificant == integerEnd) fractionSignificant = p = SkipRepeated(p, end, '0');
        p = AccumulateWrapping<kLongRuns>(p, end, n);
        if (!kLongRuns && p == nullptr) return ReadLongRuns(text, decimalSeparator);
    }
    const char* const fractionEnd = p;
    if (p == integerDigits) return kNotANumber;
    int exponent = 0;
    if (p != end && !ParseExponentToEnd(p, end, exponent)) return kNotANumber;
    if ((integerEnd - integerDigits) + (fractionEnd - fractionDigits) > kDigitsAlwaysExact &&
        SignificantDigits(integerSignificant, integerEnd, fractionSignificant, fractionEnd) > kDigitsAlwaysExact)
        return ReadLongMantissa(integerSignificant, integerEnd, fractionSignificant, fractionEnd,
                                exponent - (fractionEnd - fractionDigits), negative);

    const std::int64_t scale = exponent - (fractionEnd - fractionDigits);
    if (scale <= -32 || scale >= 32) return Finish(n, scale, negative);

    // One factor of at most 10^31 keeps any N < 2^64 well inside the double
    // range. Exact products and most quotients are rounded in integers, as
    // the extended operation followed by the rounding to a double would.
    double value;
    if (n == 0 || scale == 0) {
        value = detail::IntegerToDouble(n);
    } else if (scale > 0 && scale < 20) {
        value = detail::RoundIntegerToDouble(static_cast<detail::Uint128>(n) * tables::kPowersOfTenBelowTwoTo64[scale]);
    } else if (scale > 0 || scale < -27 || !detail::DivideByPowerOfTen(n, static_cast<int>(-scale), value)) {
        return Finish(n, scale, negative);
    }
    return {ReadStatus::Ok, negative ? -value : value};
}

[[gnu::noinline]] ReadResult ReadLongRuns(std::string_view text, char decimalSeparator) {
    return ReadText<true>(text, decimalSeparator);
}

ReadResult ReadMediumText(std::string_view text, char decimalSeparator);

// A short text the front end does not value: one it found failing, one with
// blanks it may be read with, or one with more digits than it takes; those
// long enough to have more than kDigitsAlwaysExact of them are placed as the
// longer texts are.
[[gnu::noinline]] ReadResult ReadShortTextFurther(std::string_view text, char decimalSeparator, bool fails) {
    if (fails) return kNotANumber;
    if (text.size() > kDigitsAlwaysExact) return ReadMediumText(text, decimalSeparator);
    return ReadText<false>(text, decimalSeparator);
}

// Texts of up to kShortTextMax bytes, read as words built from loads
// within the text.
[[gnu::noinline]] ReadResult ReadShortText(std::string_view text, char decimalSeparator) {
    const detail::ShortTextWords base(text);
    const detail::ShortFields fields = detail::FindShortFields(base, static_cast<int>(text.size()), decimalSeparator);
    if (!fields.fits) [[unlikely]]
        return ReadShortTextFurther(text, decimalSeparator, detail::ShortTextFails(base, fields));

    const detail::ShortValue value = detail::ValueShortText(base, fields);
    const detail::ScaledShort scaled = detail::ScaleShortMantissa(value.mantissa, value.scale);
    const bool zero = value.mantissa == 0;
    if (!(zero | scaled.decided)) [[unlikely]]
        return Finish(value.mantissa, value.scale, fields.negative);
    // A zero mantissa reads as a zero of the text's sign, whatever the scale.
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(scaled.value) & (std::uint64_t{zero} - 1);
    return {ReadStatus::Ok, std::bit_cast<double>(magnitude | (std::uint64_t{fields.negative} << 63))};
}

static_assert(detail::kShortTextMax + 1 >= detail::kMediumTextMin && kDigitsAlwaysExact + 1 >= detail::kMediumTextMin,
              "every text handed to ReadMediumText is long enough for its loads");

// Texts of kDigitsAlwaysExact + 1 to kMediumTextMax bytes: a mantissa of more
// than kDigitsAlwaysExact significant digits goes to its valuation from the
// fields found here, in one pass; every other text to the general reader.
[[gnu::noinline]] ReadResult ReadMediumText(std::string_view text, char decimalSeparator) {
    const char* const base = text.data();
    const int length = static_cast<int>(text.size());
    const detail::MediumFields fields = detail::FindMediumFields(base, length, decimalSeparator);
    const char* const integer = base + fields.signLength;
    const char* const integerEnd = base + fields.integerEnd;
    const char* const fraction = base + fields.fractionStart;
    const char* const fractionEnd = base + fields.fractionEnd;
    const bool manyDigits = (integerEnd - integer) + (fractionEnd - fraction) > kDigitsAlwaysExact;
    // Where the first digit is no zero, every digit is significant: counted
    // again only after zeros, which are rare.
    const bool leadingZeros = (integer == integerEnd) | (*integer == '0');
    if (!(fields.placed & manyDigits & (decimalSeparator != ' ')) ||
        (leadingZeros && SignificantDigits(integer, integerEnd, fraction, fractionEnd) <= kDigitsAlwaysExact))
        [[unlikely]]
        return ReadText<false>(text, decimalSeparator);
    return LongMantissaValue(integer, integerEnd, fraction, fractionEnd,
                             fields.exponent - (fractionEnd - fraction), fields.negative);
}

} // namespace

ReadResult ReadNumberText(std::string_view text, char decimalSeparator) noexcept {
    // A blank or 0 as the separator, which the front ends cannot tell from a
    // leading or trailing blank or the zeros after the text, is left to the
    // general reader.
    if ((decimalSeparator | 0x20) == ' ') [[unlikely]]
        return ReadText<false>(text, decimalSeparator);
    if (text.size() <= detail::kShortTextMax) return ReadShortText(text, decimalSeparator);
    if (text.size() <= detail::kMediumTextMax) return ReadMediumText(text, decimalSeparator);
    return ReadText<false>(text, decimalSeparator);
}

double StrToFloat(std::string_view text, char decimalSeparator) {
    const ReadResult result = ReadNumberText(text, decimalSeparator);
    switch (result.status) {
    case ReadStatus::Ok: return result.value;
    case ReadStatus::Overflow: throw EOverflow(std::string(kOverflowMessage));
    case ReadStatus::NotANumber: break;
    }
    throw EConvertError(NotAFloatMessage(text));
}

} // namespace dentaku
