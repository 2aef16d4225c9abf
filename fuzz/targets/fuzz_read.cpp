// Fuzzes the reader: any bytes, under a separator taken from the first byte.
//
// Checked, each provable from the reading rules:
//   - ReadNumberText agrees bit for bit with the reader without shortcuts,
//     and with the engine built on the other extended type (software or
//     x87), which also writes every value read to the same text.
//   - WriteNumberText agrees byte for byte with the writer without
//     shortcuts, on every value read and on the input's first eight bytes
//     taken as a double; on the same values the writer's one-product
//     estimate of its scaled integer s is s or s less one, and s lies below
//     the bound the estimate's proof takes (writer_scaling.h).
//   - ReadNumberText and StrToFloat agree: Ok <-> the same double,
//     NotANumber <-> EConvertError quoting the whole text, Overflow <->
//     EOverflow; nothing else is thrown.
//   - A text outside the syntax is NotANumber. Inside it: a zero mantissa
//     reads as a zero of the text's sign, and so does any mantissa scaled by
//     10^-5120 or less; otherwise a nonzero one with at most 4900
//     significant digits and a value below 10^4900 does not fail as not a
//     number, reads within 1e-14 of the decimal value (strtold) where that
//     lies in 10^-291..10^308, and overflows where it is 10^309 or more.
//     Every value read has the text's sign.
//   - A value read is finite; written with the same separator it is in the
//     writer's form, within half a unit of its 15th digit of the value, and
//     reads back (or overflows, only for the text just above the largest
//     double) to a value that writes the same text again. Why the last holds:
//     T has at most 15 digits, so reading it is exact up to the scaling (a
//     few 2^-64) and the rounding to double. For a normal double that puts
//     the value read within 1.2e-16 of T, so the writer's 18-digit integer
//     lies within 120 of T's digits followed by 000; it would take 500 to
//     change them. For a subnormal the spacing is 2^-1074: from 1e-309 up,
//     half a spacing is at most 250 units of the 18th digit; below 1e-309,
//     T's 15th digit is finer than the spacing, so T lies within half a
//     spacing of the value and reads back to that very double.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "checks.h"
#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"
#include "other_engine.h"
#include "reading.h"
#include "writer_scaling.h"
#include "writing.h"

namespace {

using namespace dentaku;
using dentaku::fuzz::Check;
using dentaku::fuzz::IsDigit;

struct Syntax {
    bool valid = false;
    bool negative = false;
    std::string significant;   // the mantissa's digits without leading zeros
    long long scale = 0;       // the exponent less the number of fraction digits
};

// The reading syntax, written out independently of the reader.
Syntax ParseSyntax(std::string_view t, char sep) {
    Syntax s;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) s.negative = t[i++] == '-';
    const std::size_t start = i;
    long long fractionDigits = 0;
    auto takeDigits = [&](bool fraction) {
        for (; i < t.size() && IsDigit(t[i]); ++i) {
            if (!s.significant.empty() || t[i] != '0') s.significant += t[i];
            if (fraction) ++fractionDigits;
        }
    };
    takeDigits(false);
    if (i < t.size() && t[i] == sep) {
        ++i;
        takeDigits(true);
    }
    if (i == start) return s;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
        while (i < t.size() && IsDigit(t[i]) && exponent < 500) exponent = exponent * 10 + (t[i++] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (i < t.size() && t[i] == ' ') ++i;
    s.valid = i == t.size();
    s.scale = exponent - fractionDigits;
    return s;
}

void CheckScaledEstimate(double value) {
    using namespace detail::writer;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) return;
    const int e = DecimalExponent(magnitude);
    const std::uint64_t s = ScaledToInteger(magnitude, 18 - e);
    const std::uint64_t estimate = ScaledToIntegerFromBelow(MantissaOf(magnitude), 18 - e);
    const std::string shown = std::to_string(s) + " estimated " + std::to_string(estimate);
    Check(s < kLargestScaled, "the writer's s above its bound", shown);
    Check(estimate == s || estimate + 1 == s, "the writer's one product neither s nor s less one", shown);
}

// The writer's shortcuts give what the plain algorithm gives.
std::string_view WriteBothWays(double value, char sep, char (&out)[kMaxNumberTextLength]) {
    CheckScaledEstimate(value);
    const std::size_t length = WriteNumberText(value, sep, out);
    Check(length <= kMaxNumberTextLength, "written text too long");
    char plain[kMaxNumberTextLength];
    const std::size_t plainLength = detail::WriteNumberTextReference(value, sep, plain);
    const std::string_view text(out, length);
    Check(text == std::string_view(plain, plainLength), "shortcut and plain writing differ", text);
    return text;
}

void CheckWritten(double value, char sep) {
    char out[kMaxNumberTextLength];
    const std::string_view text = WriteBothWays(value, sep, out);
    Check(FloatToStr(value, sep) == text, "FloatToStr differs from WriteNumberText", text);
    Check(fuzz::IsWrittenForm(text, sep), "not in the writer's form", text);
    Check((text.front() == '-') == (value < 0), "sign of the written text", text);

    const ReadResult back = ReadNumberText(text, sep);
    if (back.status == ReadStatus::Overflow) {
        // Only the largest doubles round up to a 15-digit text above them.
        std::string largest = "1";
        largest += sep;
        largest += "79769313486232E308";
        Check(text == largest || text == "-" + largest, "written text overflows", text);
        return;
    }
    Check(back.status == ReadStatus::Ok, "written text does not read", text);
    // Half a unit of the 15th digit is at most 5e-15 of the value, the
    // reader adds about 1.1e-16; subnormals add up to one spacing.
    const long double error = std::fabs(static_cast<long double>(back.value) - value);
    Check(error <= 5.5e-15L * std::fabs(static_cast<long double>(value)) + 0x1p-1074L,
          "written text far from the value", text);
    char again[kMaxNumberTextLength];
    const std::size_t againLength = WriteNumberText(back.value, sep, again);
    Check(std::string_view(again, againLength) == text, "written text not stable", text);
    const std::size_t otherLength = WriteWithOtherEngine(value, sep, again);
    Check(std::string_view(again, otherLength) == text, "the engines on the two extended types write differently",
          text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The separator: "." or "," mostly; other bytes too, except those that
    // already mean something in a number.
    char sep = static_cast<char>(data[0]);
    if (sep == ' ' || sep == '+' || sep == '-' || sep == 'e' || sep == 'E' || IsDigit(sep) ||
        (data[0] & 0x80) != 0) {
        sep = (data[0] & 1) != 0 ? ',' : '.';
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() >= 8) {
        std::uint64_t bits;
        std::memcpy(&bits, text.data(), 8);
        char out[kMaxNumberTextLength];
        if (std::isfinite(std::bit_cast<double>(bits))) WriteBothWays(std::bit_cast<double>(bits), sep, out);
    }

    const ReadResult result = ReadNumberText(text, sep);
    // The reader's shortcuts give bit for bit what the plain algorithm does.
    const ReadResult plain = detail::ReadNumberTextReference(text, sep);
    Check(plain.status == result.status, "shortcut and plain reading differ in status", text);
    Check(result.status != ReadStatus::Ok ||
              std::bit_cast<std::uint64_t>(plain.value) == std::bit_cast<std::uint64_t>(result.value),
          "shortcut and plain reading differ in value", text);
    // The engine on the other extended type reads it to the same bits.
    const OtherEngineRead other = ReadWithOtherEngine(text, sep);
    Check(other.status == static_cast<int>(result.status) &&
              (result.status != ReadStatus::Ok ||
               std::bit_cast<std::uint64_t>(other.value) == std::bit_cast<std::uint64_t>(result.value)),
          "the engines on the two extended types read differently", text);
    try {
        const double value = StrToFloat(text, sep);
        Check(result.status == ReadStatus::Ok, "StrToFloat read what ReadNumberText did not", text);
        Check(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(result.value),
              "StrToFloat and ReadNumberText differ", text);
    } catch (const EConvertError& e) {
        Check(result.status == ReadStatus::NotANumber, "unexpected EConvertError", text);
        Check(e.Message() == fuzz::ExpectedNotAFloatMessage(text), "conversion message", e.Message());
        Check(std::string_view(e.ClassName()) == "EConvertError", "class name", e.ClassName());
    } catch (const EOverflow& e) {
        Check(result.status == ReadStatus::Overflow, "unexpected EOverflow", text);
        Check(e.Message() == kOverflowMessage, "overflow message", e.Message());
    }

    const Syntax syntax = ParseSyntax(text, sep);
    if (!syntax.valid) {
        Check(result.status == ReadStatus::NotANumber, "text outside the syntax was read", text);
        return 0;
    }
    if (syntax.significant.empty()) {
        Check(result.status == ReadStatus::Ok && result.value == 0 &&
                  std::signbit(result.value) == syntax.negative,
              "a zero mantissa does not read as a signed zero", text);
        return 0;
    }
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const long long digits = static_cast<long long>(syntax.significant.size());
    const long long magnitude = digits + syntax.scale;
    if (digits <= 4900 && syntax.scale <= -5120) {
        // A scaling by 10^-5120 or less gives zero outright, whatever N.
        Check(result.status == ReadStatus::Ok && result.value == 0 &&
                  std::signbit(result.value) == syntax.negative,
              "a scale of 10^-5120 or less does not give zero", text);
        return 0;
    }
    if (digits <= 4900 && magnitude <= 4900) {
        Check(result.status != ReadStatus::NotANumber, "a number in the extended range failed", text);
        if (magnitude >= 310) Check(result.status == ReadStatus::Overflow, "no overflow", text);
        if (magnitude <= 308) Check(result.status == ReadStatus::Ok, "overflow too early", text);
        if (magnitude >= -290 && magnitude <= 308) {
            const std::string decimal = syntax.significant + "e" + std::to_string(syntax.scale);
            const long double exact = std::strtold(decimal.c_str(), nullptr);
            const long double read = std::fabs(static_cast<long double>(result.value));
            Check(std::fabs(read - exact) <= 1e-14L * exact, "value far from the text", text);
        }
    }
    if (result.status == ReadStatus::Ok) {
        Check(std::isfinite(result.value), "a read value is not finite", text);
        Check(std::signbit(result.value) == syntax.negative, "sign of the value read", text);
        CheckWritten(result.value, sep);
    }
    return 0;
}
