// Texts of the application shell that need no display: the application
// title, the point that closes an error message and the shortening of a
// message too long to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dentaku::app {

// The application title from the executable's full path ('/' or, on
// Windows, '\' separates directories): the name after the last of either,
// cut at its first '.', lower-case from its second byte on (ASCII letters;
// other bytes are kept). In UTF-8 neither byte occurs inside a multi-byte
// character (the second byte of 表 is a '\' only in Shift-JIS).
//     "/opt/Tools/Rel.2/SAMPLE.App.EXE" -> "Sample"    "D:\データ\表.exe" -> "表"
std::string ApplicationTitleFromPath(std::string_view path);

// The error box's text for a message: "." is appended when the message's last
// UTF-8 character compares greater than "." byte by byte (any multi-byte
// character, or a single byte above 0x2E). An empty message stays empty.
//     "A" -> "A."    "。" -> "。."    "x." -> "x."    "(x)" -> "(x)"    "a " -> "a "
std::string WithClosingPoint(std::string_view message);

// Messages up to this many characters are shown whole; a box quoting more
// would take seconds to lay its text out.
inline constexpr std::size_t kMaxShownMessageChars = 1000;

// The message as the box shows it: unchanged when it has at most maxChars
// UTF-8 characters, otherwise its first and last maxChars / 2 characters
// joined by " … ", so the start of a quoted entry and the end of the message
// stay readable. Cuts fall between UTF-8 characters only.
std::string ElideMiddle(std::string_view message, std::size_t maxChars = kMaxShownMessageChars);

// ElideMiddle(WithClosingPoint(message), maxChars), without the copy of the
// whole message that the point would take first.
std::string ShownMessage(std::string_view message, std::size_t maxChars = kMaxShownMessageChars);

// The longest run of characters without a blank that the error box is given
// unbroken.
inline constexpr std::size_t kLongestUnbrokenRun = 16;

// Characters between two break opportunities in a long run. Each one makes
// the box's text layout dearer: showing the shortened message of a long
// paste took 870 million instructions with a break after every character,
// 240 million with one after every fourth, 120 million unbroken (and
// clipped). In fours a line ends at most three characters short of the edge.
inline constexpr std::size_t kCharactersBetweenBreaks = 4;

// The message with break opportunities for the box: U+200B (zero-width
// space) after every kCharactersBetweenBreaks characters of each run of more
// than longestRun characters without a blank (never at its end), since the
// box wraps lines at word boundaries only and would clip a long quoted entry
// at its right edge. The text looks the same; shorter runs and blanks are
// left as they are.
//     "'12a' は" -> unchanged    "12345678901234567 x" -> "1234\u200B5678\u200B…\u200B7 x"
std::string WithBreakOpportunities(std::string_view message, std::size_t longestRun = kLongestUnbrokenRun);

// The part of an error box's text that quotes data (the entry text of the
// conversion message): the bytes after its first "'" and before its last
// one, as [first, last); empty (both 0) with fewer than two. Drawn in a
// fixed-pitch face, its full-width characters look full width.
//     "'１２' は浮動小数点数ではありません." -> [1, 7)    "'a'b' x" -> [1, 4)    "メモリ" -> [0, 0)
struct QuotedSpan {
    std::size_t first = 0, last = 0;
    bool operator==(const QuotedSpan&) const = default;
};
QuotedSpan QuotedPart(std::string_view text);

} // namespace dentaku::app
