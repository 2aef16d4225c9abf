#include "edit_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dentaku::controls {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Eight bytes at a time: texts of megabytes are checked on every paste.
bool IsAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        // Copied with memcpy because the bytes need not be aligned for a 64-bit read; the mask
        // tests the top bit of all eight.
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

// UTF-16 units of the character a lead byte starts.
qsizetype UnitsOfLead(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

} // namespace

qsizetype Utf16Length(std::string_view utf8) {
    if (IsAscii(utf8)) return static_cast<qsizetype>(utf8.size());
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // One unit for each byte that starts a character, and one more for a four-byte lead, which
        // becomes a surrogate pair. The bytes E2 82 AC count 1, and F0 9F 98 80 count 2.
        units += static_cast<qsizetype>(!IsContinuation(byte)) + static_cast<qsizetype>(byte >= 0xF0);
    }
    return units;
}

// Written out rather than through QString::toUtf8 so that a text of
// megabytes is encoded once, into its final buffer, at its exact size.
std::string ToUtf8(QStringView text) {
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::string ascii;
        // Reserving before the resize gets text and spare room in one allocation.
        ascii.reserve(static_cast<std::size_t>(text.size()) + kGrowthRoom);
        ascii.resize(static_cast<std::size_t>(text.size()));
        std::transform(text.begin(), text.end(), ascii.begin(), [](QChar c) { return static_cast<char>(c.unicode()); });
        return ascii;
    }
    const auto isPairAt = [&](qsizetype i) {
        return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    };
    std::size_t size = 0;
    // This pass has to choose the same lengths as the writing pass below, which stores through an
    // index without growing the string.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) size += 1;
        else if (c < 0x800) size += 2;
        else if (isPairAt(i)) size += 4, ++i;
        else size += 3;  // a character of the basic plane, or U+FFFD for a lone surrogate
    }
    std::string out;
    out.reserve(size + kGrowthRoom);
    out.resize(size);
    std::size_t o = 0;
    const auto put = [&](unsigned value) { out[o++] = static_cast<char>(value); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned c = text[i].unicode();
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (isPairAt(i)) {
            // D83D DE00 joins to U+1F600 and is written as F0 9F 98 80.
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            if (QChar::isSurrogate(c)) c = QChar::ReplacementCharacter;
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // p is at the start of a character here, so eight ASCII bytes can be skipped without
        // splitting a sequence.
        if (end - p >= 8 && IsAscii(std::string_view(reinterpret_cast<const char*>(p), 8))) {
            p += 8;
            continue;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Continuation bytes after the lead, and the range of the first one.
        std::ptrdiff_t count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) count = 1;
        else if (lead == 0xE0) count = 2, low = 0xA0;        // no overlong form
        else if (lead == 0xED) count = 2, high = 0x9F;       // no surrogate
        else if (lead >= 0xE1 && lead <= 0xEF) count = 2;
        else if (lead == 0xF0) count = 3, low = 0x90;        // no overlong form
        else if (lead >= 0xF1 && lead <= 0xF3) count = 3;
        else if (lead == 0xF4) count = 3, high = 0x8F;       // nothing past U+10FFFF
        else return false;
        // The length is tested first, so p[1] is not read past the end. E0 80 80 fails because 80
        // is below A0, and F4 90 80 80 because 90 is above 8F.
        if (end - p <= count || p[1] < low || p[1] > high) return false;
        for (std::ptrdiff_t i = 2; i <= count; ++i)
            if (!IsContinuation(p[i])) return false;
        p += count + 1;
    }
    return true;
}

QString ToQString(std::string_view utf8) {
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Without a leading mark QString::fromUtf8 keeps every character, and is
    // Qt's fastest path. With one, the decoder told to convert the mark
    // keeps it: about half as fast on text that is not ASCII, so only then.
    if (!utf8.starts_with("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

void KeepFirstLine(std::string& text) {
    const std::size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string::npos) return;
    std::string line;
    line.reserve(lineBreak + kGrowthRoom);
    line.append(text, 0, lineBreak);
    text = std::move(line);
}

std::string FromReceivedUtf8(std::string bytes) {
    if (IsWellFormedUtf8(bytes)) return bytes;
    // Rare, so converted as Qt does; the bytes go before the UTF-8 is made.
    const QString text = ToQString(bytes);
    std::string().swap(bytes);
    return ToUtf8(text);
}

void EditText::Assign(std::string utf8) {
    bytes_ = std::move(utf8);
    ascii_ = IsAscii(bytes_);
    units_ = ascii_ ? static_cast<qsizetype>(bytes_.size()) : Utf16Length(bytes_);
    // The old memo pointed into the replaced bytes; the start is valid for any text, even an empty
    // one.
    memoPosition_ = 0;
    memoByte_ = 0;
}

// The memo names the start of a character, by position and by byte. This const look-up rewrites it
// in a non-ASCII text, so threads sharing one EditText need a lock even for reading.
std::size_t EditText::ByteOffset(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, units_);
    if (ascii_) return static_cast<std::size_t>(position);
    const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_.data());
    qsizetype at = memoPosition_;
    std::size_t byte = memoByte_;
    // The start is nearer than the memo, so walking forward from 0 is shorter than walking back.
    if (position < at / 2) {
        at = 0;
        byte = 0;
    }
    // Back to a character start at or before the position.
    while (at > position) {
        do --byte;
        while (IsContinuation(bytes[byte]));
        at -= UnitsOfLead(bytes[byte]);
    }
    while (byte < bytes_.size()) {
        const qsizetype units = UnitsOfLead(bytes[byte]);
        // A position inside a pair stops at the pair's start. With a, an emoji and b, position 2
        // gives byte 1, as 1 + 2 > 2, and position 3 gives byte 5.
        if (at + units > position) break;
        at += units;
        do ++byte;
        while (byte < bytes_.size() && IsContinuation(bytes[byte]));
    }
    memoPosition_ = at;
    memoByte_ = byte;
    return byte;
}

std::string_view EditText::Utf8Mid(qsizetype from, qsizetype to) const {
    const std::size_t begin = ByteOffset(from);
    // A reversed range gives an empty view. The view points into bytes_, so it must not be used
    // after the text changes.
    const std::size_t end = std::max(begin, ByteOffset(to));
    return std::string_view(bytes_).substr(begin, end - begin);
}

QString EditText::Mid(qsizetype from, qsizetype to) const { return controls::ToQString(Utf8Mid(from, to)); }

void EditText::Insert(qsizetype at, std::string_view utf8) {
    // While the text is ASCII the memo rests at the start, so it is still right if this insertion
    // brings the first non-ASCII character.
    const std::size_t byte = ByteOffset(at);
    const qsizetype units = Utf16Length(utf8);
    const bool ascii = IsAscii(utf8);
    bytes_.insert(byte, utf8);  // the look-up memo stays before the change
    units_ += units;
    ascii_ = ascii_ && ascii;
}

void EditText::Insert(qsizetype at, std::string&& utf8) {
    // Only this branch takes the caller's buffer over; the other copies from it and leaves the
    // string as it was.
    if (bytes_.empty()) Assign(std::move(utf8));
    else Insert(at, std::string_view(utf8));
}

std::string EditText::Remove(qsizetype from, qsizetype to) {
    // The end first, so that the look-up memo is left before the change.
    const std::size_t end = ByteOffset(to);
    const std::size_t begin = std::min(end, ByteOffset(from));
    std::string removed = bytes_.substr(begin, end - begin);
    bytes_.erase(begin, end - begin);
    units_ -= Utf16Length(removed);
    // The rest can become ASCII only when a non-ASCII character was taken out. The memo returns to
    // the start because ASCII look-ups do not move it, and later edits could leave it pointing at
    // the wrong byte.
    if (!ascii_ && !IsAscii(removed)) {
        ascii_ = IsAscii(bytes_);
        memoPosition_ = 0;
        memoByte_ = 0;
    }
    return removed;
}

} // namespace dentaku::controls
