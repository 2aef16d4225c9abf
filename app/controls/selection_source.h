// Another program's selection text (CLIPBOARD or PRIMARY) as the UTF-8 bytes
// its owner sends. Qt's clipboard hands text over only as a QString: with
// megabytes pasted that is twice the text in UTF-16 beside the bytes
// received, before the entry has its own UTF-8 copy. Where the platform can
// read the bytes themselves, it installs a reader here; the entry box asks
// it first and falls back on Qt's clipboard.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dentaku::controls {

enum class Selection { Clipboard, Primary };

// What an owner sent in a UTF-8 form, and in which.
struct Utf8SelectionBytes {
    std::string bytes;
    // UTF8_STRING, which Qt reads with one closing NUL dropped; otherwise
    // "text/plain;charset=utf-8", read as it is.
    bool utf8String = false;
};

class SelectionReader {
public:
    virtual ~SelectionReader() = default;
    // The selection's text with `room` bytes of capacity left after it;
    // nullopt where Qt's clipboard is to be asked instead.
    virtual std::optional<Utf8SelectionBytes> ReadUtf8(Selection which, std::size_t room) = 0;
};

// The reader every entry box asks; nullptr, as at the start: Qt's clipboard
// alone. The reader must outlive the entry boxes' use of it.
void InstallSelectionReader(SelectionReader* reader) noexcept;
SelectionReader* InstalledSelectionReader() noexcept;

} // namespace dentaku::controls
