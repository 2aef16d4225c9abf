#include "app_text.h"

#include <cstdint>
#include <cstring>

namespace dentaku::app {

namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Start of the UTF-8 character that ends at the end of text (text not empty).
std::size_t LastCharacterStart(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && IsContinuationByte(static_cast<unsigned char>(text[start]))) --start;
    return start;
}

// Byte offset just after the first `count` UTF-8 characters of text.
std::size_t OffsetAfterCharacters(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    while (offset < text.size() && count > 0) {
        ++offset;
        while (offset < text.size() && IsContinuationByte(static_cast<unsigned char>(text[offset])))
            ++offset;
        --count;
    }
    return offset;
}

// Byte offset of the start of the last `count` UTF-8 characters of text,
// found from the end.
std::size_t OffsetOfLastCharacters(std::string_view text, std::size_t count) {
    std::size_t offset = text.size();
    while (offset > 0 && count > 0) {
        --offset;
        while (offset > 0 && IsContinuationByte(static_cast<unsigned char>(text[offset]))) --offset;
        --count;
    }
    return offset;
}

// Eight bytes at a time: the error box counts messages that quote an entry
// of megabytes. A continuation byte has its top bit set and the next clear.
std::size_t CharacterCount(std::string_view text) {
    std::size_t continuations = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // One bit a byte, summed into the top byte by the multiplication.
        const std::uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ULL) >> 7;
        continuations += static_cast<std::size_t>((marks * 0x0101010101010101ULL) >> 56);
    }
    for (; i < text.size(); ++i) continuations += IsContinuationByte(static_cast<unsigned char>(text[i])) ? 1U : 0U;
    return text.size() - continuations;
}

// CharacterCount(text) > limit, counted only as far as needed: a message may
// quote an entry of megabytes, of which the box shows a thousand characters.
bool HasMoreCharactersThan(std::string_view text, std::size_t limit) {
    constexpr std::size_t kPart = 4096;  // a count per byte, so any cut will do
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at += kPart) {
        characters += CharacterCount(text.substr(at, kPart));
        if (characters > limit) return true;
    }
    return false;
}

} // namespace

std::string ApplicationTitleFromPath(std::string_view path) {
    if (const std::size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    // A '.' never occurs inside a multi-byte UTF-8 character, so the first
    // '.' byte is the first point of its own.
    if (const std::size_t point = path.find('.'); point != std::string_view::npos)
        path = path.substr(0, point);
    std::string title(path);
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

namespace {

bool NeedsClosingPoint(std::string_view message) {
    if (message.empty()) return false;
    const std::string_view last = message.substr(LastCharacterStart(message));
    // Compared with "." byte by byte as unsigned; a longer string with an
    // equal first byte is the greater.
    const unsigned char first = static_cast<unsigned char>(last[0]);
    return first > '.' || (first == '.' && last.size() > 1);
}

// ElideMiddle of message followed by suffix (no more characters than the
// tail keeps), without first joining the two: the message may quote an
// entry of megabytes.
std::string ElideMiddleWithSuffix(std::string_view message, std::string_view suffix, std::size_t maxChars) {
    const std::size_t suffixChars = CharacterCount(suffix);
    if (suffixChars <= maxChars && !HasMoreCharactersThan(message, maxChars - suffixChars)) {
        std::string text;
        text.reserve(message.size() + suffix.size());
        text += message;
        text += suffix;
        return text;
    }
    const std::size_t keep = maxChars / 2;
    std::string text(message.substr(0, OffsetAfterCharacters(message, keep)));
    text += " … ";
    if (keep >= suffixChars) {
        text += message.substr(OffsetOfLastCharacters(message, keep - suffixChars));
        text += suffix;
    }
    return text;
}

} // namespace

std::string WithClosingPoint(std::string_view message) {
    std::string text;
    // Room for the point from the start: growing a message of megabytes by
    // one byte would hold it twice for a moment.
    text.reserve(message.size() + 1);
    text = message;
    if (NeedsClosingPoint(message)) text += '.';
    return text;
}

std::string ElideMiddle(std::string_view message, std::size_t maxChars) {
    return ElideMiddleWithSuffix(message, {}, maxChars);
}

std::string WithBreakOpportunities(std::string_view message, std::size_t longestRun) {
    constexpr std::string_view kZeroWidthSpace = "\u200B";
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::string text;
    text.reserve(message.size());
    std::size_t runStart = 0;
    while (runStart < message.size()) {
        if (isBlank(message[runStart])) {
            text += message[runStart++];
            continue;
        }
        std::size_t runEnd = runStart;
        while (runEnd < message.size() && !isBlank(message[runEnd])) ++runEnd;
        const std::string_view run = message.substr(runStart, runEnd - runStart);
        if (CharacterCount(run) <= longestRun) {
            text += run;
        } else {
            std::size_t characters = 0;
            for (std::size_t i = 0; i < run.size(); ++i) {
                const bool starts = !IsContinuationByte(static_cast<unsigned char>(run[i]));
                if (starts && characters > 0 && characters % kCharactersBetweenBreaks == 0) text += kZeroWidthSpace;
                characters += starts ? 1U : 0U;
                text += run[i];
            }
        }
        runStart = runEnd;
    }
    return text;
}

std::string ShownMessage(std::string_view message, std::size_t maxChars) {
    return ElideMiddleWithSuffix(message, NeedsClosingPoint(message) ? "." : "", maxChars);
}

QuotedSpan QuotedPart(std::string_view text) {
    const std::size_t open = text.find('\'');
    const std::size_t close = text.rfind('\'');
    if (open == std::string_view::npos || close == open) return {};
    return {open + 1, close};
}

} // namespace dentaku::app
