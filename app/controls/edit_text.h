// The text of a single-line editor, held as UTF-8 (the form the calculator
// engine reads, at one byte a digit) and addressed in UTF-16 positions (the
// form Qt's text classes and QLineEdit's interface count in).
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace dentaku::controls {

// UTF-16 code units a valid UTF-8 text takes.
qsizetype Utf16Length(std::string_view utf8);

// A QString as UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(QStringView text);

// UTF-8 as a QString, every character kept: QString::fromUtf8 takes a
// leading U+FEFF for a byte-order mark and drops it. Each ill-formed
// sequence becomes U+FFFD, as Qt replaces it.
QString ToQString(std::string_view utf8);

// Room left after a text converted or received for the box, so that typing
// into a paste of megabytes does not copy it to a larger buffer at the
// first key.
inline constexpr std::size_t kGrowthRoom = 64 * 1024;

// Well-formed UTF-8 by Unicode's table of byte sequences: no overlong form,
// no surrogate, nothing past U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes);

// Bytes received as UTF-8 (a paste from another program) as valid UTF-8:
// each ill-formed sequence U+FFFD, as Qt replaces it, and a leading U+FEFF
// kept, as the text's own character (Qt's QString::fromUtf8 would drop it).
// Well-formed bytes, which is what programs send, are kept as they are: no
// copy of megabytes.
std::string FromReceivedUtf8(std::string bytes);

// A text pasted or dropped into the box as a single-line box takes it: up to
// its first line break (CR LF, LF or CR), the rest dropped; a text that
// starts with one is empty. The memory of what is cut off is given back,
// and room is left for typing.
void KeepFirstLine(std::string& text);

class EditText {
public:
    EditText() = default;
    explicit EditText(std::string utf8) { Assign(std::move(utf8)); }

    // Length in UTF-16 code units.
    qsizetype Size() const { return units_; }
    bool IsEmpty() const { return units_ == 0; }
    std::string_view Utf8() const { return bytes_; }
    QString ToQString() const { return controls::ToQString(bytes_); }

    // The UTF-16 range [from, to), clamped to the text.
    QString Mid(qsizetype from, qsizetype to) const;
    std::string_view Utf8Mid(qsizetype from, qsizetype to) const;

    // Replaces the whole text with valid UTF-8.
    void Assign(std::string utf8);
    // Inserts valid UTF-8 at a UTF-16 position.
    void Insert(qsizetype at, std::string_view utf8);
    // The same; into an empty text the bytes are moved, not copied, so that
    // a paste of megabytes is not held twice.
    void Insert(qsizetype at, std::string&& utf8);
    // Removes the UTF-16 range [from, to) and returns it.
    std::string Remove(qsizetype from, qsizetype to);

    // The byte offset of a UTF-16 position; a position inside a surrogate
    // pair counts as the start of its character.
    std::size_t ByteOffset(qsizetype position) const;

private:
    std::string bytes_;
    qsizetype units_ = 0;
    bool ascii_ = true;  // then positions are byte offsets
    // The last position looked up, so that neighbouring look-ups in a
    // non-ASCII text scan from there rather than from the start.
    mutable qsizetype memoPosition_ = 0;
    mutable std::size_t memoByte_ = 0;
};

} // namespace dentaku::controls
