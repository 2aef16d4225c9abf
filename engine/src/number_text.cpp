#include "dentaku/number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "byte_order.h"
#include "dentaku/exceptions.h"
#include "decimal_digits.h"
#include "extended_rounding.h"
#include "medium_text.h"
#include "powers_of_ten.h"
#include "reading.h"
#include "scaling.h"
#include "short_text.h"
#include "writer_scaling.h"
#include "writing.h"

namespace dentaku {
namespace {

using detail::EightDigitValuesToInteger;
using detail::Extended;
using detail::ScaleByPowerOfTen;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Above 9 for every byte that is not a digit.
constexpr unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

constexpr ReadResult kNotANumber{ReadStatus::NotANumber, 0.0};
constexpr int kExponentDigitsWhileBelow = 500;
constexpr Extended kTen = Extended::FromInteger(10);

const char* SkipDigits(const char* p, const char* end) {
    while (p != end && IsDigit(*p)) ++p;
    return p;
}

// Sixteen bytes as one vector (a GNU extension that every target compiles,
// into vector instructions where it has them), for the scans of long texts.
typedef unsigned char SixteenBytes __attribute__((vector_size(16)));

inline SixteenBytes LoadSixteen(const char* p) {
    SixteenBytes bytes;
    std::memcpy(&bytes, p, 16);
    return bytes;
}

// Whether any lane of a comparison's result is set.
template <typename Lanes>
inline bool AnyLane(Lanes lanes) {
    static_assert(sizeof lanes == 16);
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, 16);
    return (halves[0] | halves[1]) != 0;
}

// p moved past every copy of one byte, 32 at a time where it can; the usual
// none or one cost a compare or two.
[[gnu::always_inline]] inline const char* SkipRepeated(const char* p, const char* end, char byte) {
    if (p == end || *p != byte) return p;
    if (++p == end || *p != byte) return p;
    const auto repeated = static_cast<unsigned char>(byte);
    while (end - p >= 32 && !AnyLane((LoadSixteen(p) != repeated) | (LoadSixteen(p + 16) != repeated))) p += 32;
    while (p != end && *p == byte) ++p;
    return p;
}

// What follows the mantissa: an optional exponent, then blanks, then the end.
[[gnu::always_inline]] inline bool ParseExponentToEnd(const char* p, const char* end, int& exponent) {
    exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        // A digit left over here fails below, as it is not a blank.
        for (; p != end && IsDigit(*p) && exponent < kExponentDigitsWhileBelow; ++p)
            exponent = exponent * 10 + static_cast<int>(DigitValue(*p));
        if (negative) exponent = -exponent;
    }
    return SkipRepeated(p, end, ' ') == end;
}

// An extended value's biased exponent less this is the power of two of its
// significand's last bit.
constexpr int kBiasAndPoint = 16383 + 63;

// N scaled by 10^scale, negated where the text has a "-", rounded to a double,
// all in the extended format: the plain algorithm's last steps.
ReadResult FinishInExtended(Extended n, std::int64_t scale, bool negative) {
    if (!n.IsZero()) {
        n = scale <= detail::kScaleToZero ? Extended{} : ScaleByPowerOfTen(n, static_cast<int>(scale));
        if (!n.IsFinite()) return kNotANumber;
    }
    const double rounded = (negative ? -n : n).ToDouble();
    if (std::isinf(rounded)) return {ReadStatus::Overflow, 0.0};
    return {ReadStatus::Ok, rounded};
}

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
    if (InOneProductsRange(scale) && detail::ScaleToDoubleByOneProduct(unpacked, static_cast<int>(scale), 0, rounded))
        [[likely]]
        return FromRounded(rounded, negative);
    return FinishUnpacked(unpacked, scale, negative);
}

// N × 10 (rounded) + digit (rounded) for each digit. Returns false once N has
// left the extended range.
bool AccumulateDigits(const char* p, const char* end, Extended& n) {
    if (n.IsZero())
        while (p != end && *p == '0') ++p;  // 0 × 10 + 0 stays exactly 0
    for (; p != end; ++p) {
        n = n.TimesTenPlus(DigitValue(*p));
        if (!n.IsFinite()) return false;
    }
    return true;
}

constexpr std::uint64_t kExactPowersOfTen[20] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL, 10000000000000000000ULL};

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
    n = n * kExactPowersOfTen[count] + EightDigitValuesToInteger((bytes - 0x3030303030303030) << (8 * (8 - count)));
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

// An integer v < 2^127 rounded to 64 significant bits, nearest with ties to
// even, as an integer: the extended format's rounding of an integer.
constexpr detail::Uint128 RoundedTo64Bits(detail::Uint128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high == 0) return v;
    const int shift = 64 - std::countl_zero(high);  // 1..63 bits fall below the 64 kept
    const detail::Uint128 kept = v >> shift;
    return (kept + detail::RoundsUp(static_cast<std::uint64_t>(kept), static_cast<std::uint64_t>(v) << (64 - shift)))
           << shift;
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

// Mantissas of up to this many digits beyond the first kLeadingDigits take
// one product; its margin grows by one with each, and with it the share of
// results it leaves to the plain steps (one in 30 here).
constexpr std::ptrdiff_t kDigitsForOneProduct = 27;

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

// The value of 1 <= count <= 8 digits from p with one load: the eight bytes
// from p where they lie before textEnd, otherwise the eight ending at
// p + count, which the caller keeps within the text.
inline std::uint64_t FewDigitsValue(const char* p, int count, const char* textEnd) {
    const std::uint64_t bytes = textEnd - p >= 8 ? detail::LoadLittleEndian64(p)
                                                 : detail::LoadLittleEndian64(p + count - 8) >> (8 * (8 - count));
    // The subtraction borrows only upwards, from the bytes after the digits,
    // which the shift drops.
    return EightDigitValuesToInteger((bytes - 0x3030303030303030) << (8 * (8 - count)));
}

// The value of 1 <= count <= kLeadingDigits digits from p, eight at a time;
// up to 16 of them fit in 64 bits.
inline detail::Uint128 DigitsValue(const char* p, int count, const char* textEnd) {
    std::uint64_t value = 0;
    for (; count >= 8; count -= 8, p += 8) value = value * 100000000 + EightDigitsValue(detail::LoadLittleEndian64(p));
    if (count == 0) return value;
    return static_cast<detail::Uint128>(value) * kExactPowersOfTen[count] + FewDigitsValue(p, count, textEnd);
}

// N after its first `taken` significant digits D (19 to 21, more than 19
// only where the text has them) and `rest` digits more, by the plain steps:
// the first 19 exact, the next two in 128-bit integers, each further one as
// N × 10, rounded; kNotANumber where N leaves the extended range.
ReadResult FinishLongMantissa(detail::Uint128 d, int taken, std::ptrdiff_t rest, std::int64_t scale, bool negative) {
    const int counted = taken - static_cast<int>(kDigitsAlwaysExact);
    const std::uint64_t below = kExactPowersOfTen[counted];
    detail::Uint128 n = d / below;  // the first 19 digits
    for (std::uint64_t unit = below / 10; unit != 0; unit /= 10)
        n = RoundedTo64Bits(RoundedTo64Bits(n * 10) + static_cast<unsigned>(d / unit % 10));
    if (rest > kDigitsBeyondTheRange) return kNotANumber;
    detail::UnpackedExtended value = Truncated(n);  // n >= 10^18, of at most 64 significant bits
    for (; rest != 0; --rest) value = detail::MultiplyRounded(value, tables::kScalingFactorsOnes[1]);
    if (value.exponent > kHighestExtendedExponent) return kNotANumber;
    return FinishUnpacked(value, scale, negative);
}

// A mantissa of more than kDigitsAlwaysExact significant digits, its digits
// already checked. Its first kLeadingDigits decide N (kDigitsThatCount); each
// one after them only multiplies N by ten, rounded, so they are counted, not
// read. For the usual lengths, one product then decides the result, with a
// margin for the plain steps' roundings; elsewhere those steps are taken.
[[gnu::noinline]] ReadResult ReadLongMantissa(const char* integer, const char* integerEnd, const char* fraction,
                                              const char* fractionEnd, const char* textEnd, std::int64_t scale,
                                              bool negative) {
    integer = SkipRepeated(integer, integerEnd, '0');
    if (integer == integerEnd) fraction = SkipRepeated(fraction, fractionEnd, '0');
    const auto integerDigits = static_cast<int>(std::min<std::ptrdiff_t>(integerEnd - integer, kLeadingDigits));
    const std::ptrdiff_t digits = (integerEnd - integer) + (fractionEnd - fraction);  // at least 20
    const int taken = static_cast<int>(std::min<std::ptrdiff_t>(digits, kLeadingDigits));
    const int fractionDigits = taken - integerDigits;
    // At least 20 digits in the text: where eight bytes from p pass its end,
    // the eight ending at a run's end lie within it.
    detail::Uint128 d = integerDigits == 0 ? 0 : DigitsValue(integer, integerDigits, textEnd);
    if (fractionDigits != 0) {
        // 10^fractionDigits, up to 10^20 after an integer digit
        const detail::Uint128 power = static_cast<detail::Uint128>(kExactPowersOfTen[std::min(fractionDigits, 19)]) *
                                      kExactPowersOfTen[std::max(fractionDigits - 19, 0)];
        d = d * power + DigitsValue(fraction, fractionDigits, textEnd);
    }
    const std::ptrdiff_t rest = digits - taken;
    const std::int64_t scaled = scale + rest;
    if (rest <= kDigitsForOneProduct && InOneProductsRange(scaled)) [[likely]] {
        // Against D × 10^scaled, the plain steps' N is off by up to 2^-64 of
        // it for each of their roundings: two for each digit of D after the
        // 19th, one for each digit after D. d's 64 top bits are within 2^-63
        // of d, and the factors of both scalings each within 2^-65 of their
        // power of ten.
        const auto margin = static_cast<unsigned>(2 * (taken - kDigitsAlwaysExact) + rest + 2 + 2);
        double rounded;
        if (detail::ScaleToDoubleByOneProduct(Truncated(d), static_cast<int>(scaled), margin, rounded)) [[likely]]
            return FromRounded(rounded, negative);
    }
    return FinishLongMantissa(d, taken, rest, scale, negative);
}

} // namespace

[[gnu::noinline]] ReadResult detail::ReadNumberTextReference(std::string_view text, char decimalSeparator) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const integerDigits = p;
    const char* const integerEnd = p = SkipDigits(p, end);
    const char* fractionDigits = p;
    if (p != end && *p == decimalSeparator) {
        fractionDigits = ++p;
        p = SkipDigits(p, end);
    }
    const char* const fractionEnd = p;
    int exponent;
    if (p == integerDigits || !ParseExponentToEnd(p, end, exponent)) return kNotANumber;

    Extended n;
    if (!AccumulateDigits(integerDigits, integerEnd, n) || !AccumulateDigits(fractionDigits, fractionEnd, n))
        return kNotANumber;
    return FinishInExtended(n, exponent - (fractionEnd - fractionDigits), negative);
}

namespace {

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
        return ReadLongMantissa(integerSignificant, integerEnd, fractionSignificant, fractionEnd, end,
                                exponent - (fractionEnd - fractionDigits), negative);

    const std::int64_t scale = exponent - (fractionEnd - fractionDigits);
    if (scale <= -32 || scale >= 32) return Finish(n, scale, negative);

    // One factor of at most 10^31 keeps any N < 2^64 well inside the double
    // range. Exact products and most quotients are rounded in integers, as
    // the extended operation followed by the rounding to a double would.
    double value;
    if (n == 0 || scale == 0) {
        value = static_cast<double>(n);
    } else if (scale > 0 && scale < 20) {
        value = detail::RoundIntegerToDouble(static_cast<detail::Uint128>(n) * kExactPowersOfTen[scale]);
    } else if (scale > 0 || scale < -27 || !detail::DivideByPowerOfTen(n, static_cast<int>(-scale), value)) {
        return Finish(n, scale, negative);
    }
    return {ReadStatus::Ok, negative ? -value : value};
}

[[gnu::noinline]] ReadResult ReadLongRuns(std::string_view text, char decimalSeparator) {
    return ReadText<true>(text, decimalSeparator);
}


ReadResult ReadMediumText(std::string_view text, char decimalSeparator);

// A short text the front end does not value: one it found outside the
// syntax, which fails unless a blank may account for it, or one with more
// digits than it takes; those long enough to have more than
// kDigitsAlwaysExact of them are placed as the longer texts are.
[[gnu::noinline]] ReadResult ReadShortTextFurther(std::string_view text, char decimalSeparator, bool fails) {
    if (fails) return kNotANumber;
    if (text.size() > kDigitsAlwaysExact) return ReadMediumText(text, decimalSeparator);
    return ReadText<false>(text, decimalSeparator);
}

// Texts of up to kShortTextMax bytes, read straight from the text where the
// loads around it stay within its page, else from a padded copy. Not inlined,
// so that the sanitizer's mark stays on this function alone.
[[gnu::no_sanitize_address, gnu::noinline]] ReadResult ReadShortText(std::string_view text, char decimalSeparator) {
    const char* base = text.data();
    alignas(16) char padded[detail::kShortTextReachBefore + detail::kShortTextClassified];
    if (!detail::ShortTextWindowInOnePage(base)) [[unlikely]] {
        std::memset(padded, 0, sizeof padded);
        if (!text.empty()) std::memcpy(padded + detail::kShortTextReachBefore, text.data(), text.size());
        base = padded + detail::kShortTextReachBefore;
    }
    const detail::ShortFields fields = detail::FindShortFields(base, static_cast<int>(text.size()), decimalSeparator);
    // Where the separator is a blank, a blank may be either.
    const bool blanksKnown = fields.blankFree & (decimalSeparator != ' ');
    if (!(fields.followsSyntax & fields.fits & blanksKnown)) [[unlikely]]
        return ReadShortTextFurther(text, decimalSeparator, !fields.followsSyntax & blanksKnown);

    const detail::ShortValue value = detail::ValueShortText(base, fields);
    const detail::ScaledShort scaled = detail::ScaleShortMantissa(value.mantissa, value.scale);
    const bool zero = value.mantissa == 0;
    const bool inRange = (value.scale >= detail::kShortScaleLowest) & (value.scale <= detail::kShortScaleHighest);
    if (!(zero | (inRange & !scaled.nearMidpoint))) [[unlikely]]
        return Finish(value.mantissa, value.scale, fields.negative);
    // A zero mantissa reads as a zero of the text's sign, whatever the scale.
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(scaled.value) & (std::uint64_t{zero} - 1);
    return {ReadStatus::Ok, std::bit_cast<double>(magnitude | (std::uint64_t{fields.negative} << 63))};
}

// Texts of kDigitsAlwaysExact + 1 to kMediumTextMax bytes: a mantissa of more
// than kDigitsAlwaysExact significant digits goes to its valuation from the
// fields found here, in one pass; every other text to the general reader.
// Read from a padded copy where the loads would leave the text's page.
[[gnu::no_sanitize_address, gnu::noinline]] ReadResult ReadMediumText(std::string_view text, char decimalSeparator) {
    const char* base = text.data();
    alignas(16) char padded[detail::kMediumTextClassified];
    if (!detail::MediumTextWindowInOnePage(base)) [[unlikely]] {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, text.data(), text.size());
        base = padded;
    }
    const int length = static_cast<int>(text.size());
    const detail::MediumFields fields = detail::FindMediumFields(base, length, decimalSeparator);
    const char* const integer = base + fields.signLength;
    const char* const integerEnd = base + fields.integerEnd;
    const char* const fraction = base + fields.fractionStart;
    const char* const fractionEnd = base + fields.fractionEnd;
    const bool manyDigits = (integerEnd - integer) + (fractionEnd - fraction) > kDigitsAlwaysExact;
    if (!(fields.placed & manyDigits & (decimalSeparator != ' ')) ||
        SignificantDigits(integer, integerEnd, fraction, fractionEnd) <= kDigitsAlwaysExact) [[unlikely]]
        return ReadText<false>(text, decimalSeparator);
    return ReadLongMantissa(integer, integerEnd, fraction, fractionEnd, base + length,
                            fields.exponent - (fractionEnd - fraction), fields.negative);
}

} // namespace

ReadResult ReadNumberText(std::string_view text, char decimalSeparator) noexcept {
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

namespace {

constexpr std::uint64_t kTenTo14 = 100000000000000ULL;
constexpr std::uint64_t kTenTo15 = 1000000000000000ULL;
constexpr Extended kTenTo18 = tables::kPowersOfTenOnes[18];

// Outside the contract; written plainly rather than left undefined.
std::size_t WriteNonFinite(double value, char* out) {
    const char* text = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

// The decimal exponent K of |d| and its significant digits, 0.D × 10^K.
struct Decimal {
    char digits[15];
    int count;  // 1..15, first and last digit not 0
    int exponent;
};

using detail::writer::DecimalExponent;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

Decimal ToDecimal(double magnitude) {
    int exponent = DecimalExponent(magnitude);
    Extended scaled = ScaleByPowerOfTen(Extended::FromDouble(magnitude), 18 - exponent).RoundedToInteger();
    if (scaled >= kTenTo18) {
        scaled = (scaled / kTen).RoundedToInteger();
        ++exponent;
    }
    // 18 digits d1..d18; round at d16, half away from zero.
    const std::uint64_t eighteen = scaled.IntegerValue();
    std::uint64_t fifteen = eighteen / 1000 + ((eighteen / 100) % 10 >= 5 ? 1 : 0);
    if (fifteen == kTenTo15) {  // the carry ran out of d1
        fifteen = kTenTo14;
        ++exponent;
    }
    Decimal decimal{};
    decimal.exponent = exponent;
    decimal.digits[0] = static_cast<char>('0' + fifteen / kTenTo14);
    fifteen %= kTenTo14;
    for (int i = 13; i > 0; i -= 2) {
        const auto pair = static_cast<std::size_t>(fifteen % 100) * 2;
        fifteen /= 100;
        decimal.digits[i] = kDigitPairs[pair];
        decimal.digits[i + 1] = kDigitPairs[pair + 1];
    }
    decimal.count = 15;
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
    return decimal;
}

char* WriteExponent(int exponent, char* out) {
    if (exponent < 0) {
        *out++ = '-';
        exponent = -exponent;
    }
    char reversed[4];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    } while (exponent != 0);
    while (n > 0) *out++ = reversed[--n];
    return out;
}

} // namespace

[[gnu::noinline]] std::size_t detail::WriteNumberTextReference(double value, char decimalSeparator, char* out) noexcept {
    char* p = out;
    if (value == 0.0) {
        *p++ = '0';
        return 1;
    }
    if (!std::isfinite(value)) return WriteNonFinite(value, out);
    if (std::signbit(value)) *p++ = '-';
    const Decimal decimal = ToDecimal(std::fabs(value));
    const int e = decimal.exponent;
    const char* digits = decimal.digits;
    const int count = decimal.count;

    if (e > 15 || e < -3) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = decimalSeparator;
            std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        p = WriteExponent(e - 1, p);
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = decimalSeparator;
        for (int i = 0; i < -e; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(count));
        p += count;
    } else {
        const int integerDigits = count < e ? count : e;
        std::memcpy(p, digits, static_cast<std::size_t>(integerDigits));
        p += integerDigits;
        for (int i = count; i < e; ++i) *p++ = '0';
        if (count > e) {
            *p++ = decimalSeparator;
            std::memcpy(p, digits + e, static_cast<std::size_t>(count - e));
            p += count - e;
        }
    }
    return static_cast<std::size_t>(p - out);
}

// The plain algorithm's steps in integers, which give the same bits on
// either extended type: the scaling's two rounded operations and the
// rounding to an integer (writer_scaling.h), the division by ten, the
// rounding at the 16th digit and the digits; the scaling by one product
// wherever that decides the digits, about 998 values in 1000. The three
// layouts are one: the digits, after up to four '0's, with the separator put
// in after the integer part and an exponent after them that only the
// scientific form keeps. The only branch on the value is whether the one
// product decides.
std::size_t WriteNumberText(double value, char decimalSeparator, char* out) noexcept {
    if (value == 0.0) {
        *out = '0';
        return 1;
    }
    if (!std::isfinite(value)) return WriteNonFinite(value, out);
    const double magnitude = std::fabs(value);
    const detail::writer::FifteenDigits rounded = detail::writer::RoundToFifteenDigits(magnitude);
    const std::uint64_t fifteen = rounded.digits;
    const int e = rounded.exponent;

    // Four '0's, then '0' and the 15 digits from digitText + 4, then '0's.
    char digitText[48];
    detail::StoreLittleEndian64(digitText, detail::kAsciiZeros);
    const int count = detail::WriteFifteenDigits(fifteen, digitText + 4);
    detail::StoreLittleEndian64(digitText + 36, detail::kAsciiZeros);

    // Masks rather than conditions, which the compiler would make branches.
    const bool scientific = static_cast<unsigned>(e + 3) > 18;  // e > 15 or e < -3
    const int fixedMask = static_cast<int>(scientific) - 1;
    const int belowOneMask = fixedMask & -static_cast<int>(e <= 0);
    const int leadingZeros = (1 - e) & belowOneMask;  // "0", then -e zeros
    const int integerDigits = 1 + ((e - 1) & fixedMask & ~belowOneMask);  // filled out with '0's
    const char* const shown = digitText + 5 - leadingZeros;
    const int moreThanIntegerDigits = leadingZeros + count - integerDigits;

    char text[48];
    char* p = text;
    *p = '-';
    p += std::signbit(value) ? 1 : 0;
    std::memcpy(p, shown, 16);
    p[integerDigits] = decimalSeparator;
    std::memcpy(p + integerDigits + 1, shown + integerDigits, 24);  // up to 18 after "0" and the separator
    p += integerDigits + ((moreThanIntegerDigits + 1) & -static_cast<int>(moreThanIntegerDigits > 0));
    int exponentLength;
    detail::StoreLittleEndian64(p, detail::ExponentText(e - 1, exponentLength));
    p += exponentLength & ~fixedMask;
    std::memcpy(out, text, kMaxNumberTextLength);
    return static_cast<std::size_t>(p - text);
}

std::string FloatToStr(double value, char decimalSeparator) {
    char buffer[kMaxNumberTextLength];
    return std::string(buffer, WriteNumberText(value, decimalSeparator, buffer));
}

} // namespace dentaku
