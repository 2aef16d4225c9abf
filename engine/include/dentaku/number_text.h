// Number text: reading the entry box as a double and writing a double back.
//
// Both conversions compute in the 80-bit extended format, each operation
// rounded to nearest (ties to even) on the x87 or in integer arithmetic
// (the same bits either way), and both take the one-byte decimal
// separator in force as a parameter.
//
// Reading (StrToFloat), byte by byte, never going back:
//   spaces, [+|-], digits, [sep digits], [(E|e) [+|-] digits], spaces, end.
//   The mantissa needs at least one byte ("." alone is zero). Only byte 32 is
//   a blank and only '0'..'9' are digits; any non-ASCII byte fails the text.
//   The exponent takes its digits only while its value is below 500.
//     " 12 " -> 12      "1."   -> 1        "-."  -> -0       "1e+" -> 1
//     "1e0005" -> 1e5   "1e5000" -> EConvertError           "1,000" -> EConvertError
//     "1e4999" -> EConvertError (beyond the extended range)  "1e309" -> EOverflow
//     ".4987547648" -> one unit in the last place above the nearest double:
//       the mantissa is accumulated digit by digit with a rounding after each
//       multiply and add, then scaled by up to three rounded factors.
//
// Writing (FloatToStr), 15 significant digits in general format:
//     0, -0 -> "0"          1/3 -> "0.333333333333333"   1e15 -> "1E15"
//     0.0001 -> "0.0001"    0.00001 -> "1E-5"            2^-1074 -> "4.94065645841247E-324"
//     1791681933.408005 -> "1791681933.40801" (rounding passes an 18-digit integer)
//   Never more than kMaxNumberTextLength bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dentaku {

inline constexpr std::size_t kMaxNumberTextLength = 22;

enum class ReadStatus {
    Ok,          // value holds the double
    NotANumber,  // syntax broken, or the value left the extended range
    Overflow,    // a well-formed number beyond the range of a double
};

struct ReadResult {
    ReadStatus status;
    double value;  // meaningful only when status is Ok
};

// Reads text as a number without throwing.
ReadResult ReadNumberText(std::string_view text, char decimalSeparator) noexcept;

// Reads text as a number; throws EConvertError (with the whole text quoted)
// or EOverflow.
double StrToFloat(std::string_view text, char decimalSeparator);

// Writes a finite double into out, which must hold kMaxNumberTextLength
// bytes; returns the length written. No terminator is written; the bytes
// after the text, up to kMaxNumberTextLength, may be changed.
std::size_t WriteNumberText(double value, char decimalSeparator, char* out) noexcept;

// Writes a finite double as text.
std::string FloatToStr(double value, char decimalSeparator);

} // namespace dentaku
