// The text of an X selection (CLIPBOARD or PRIMARY) as the UTF-8 bytes its
// owner sends. Qt's clipboard hands text over only as a QString: with
// megabytes pasted that is twice the text in UTF-16 beside the bytes
// received, before the entry has its own UTF-8 copy. This reads the bytes
// on an X connection of its own, so that nothing of Qt's event handling
// waits or reenters while it does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dentaku::controls {

enum class XSelection { Clipboard, Primary };

// What an owner sent in a UTF-8 form, and in which.
struct Utf8SelectionBytes {
    std::string bytes;
    // UTF8_STRING, which Qt reads with one closing NUL dropped; otherwise
    // "text/plain;charset=utf-8", read as it is.
    bool utf8String = false;
};

// Picks the selection's text in a UTF-8 form where Qt would take that
// form too: UTF8_STRING if offered; "text/plain;charset=utf-8" if offered
// and neither STRING nor TEXT is (Qt reads those, as Latin-1, before it).
// `room` bytes of capacity are left after the text.
//
// nullopt: the display cannot be reached, the selection has no owner, or
// the owner offers neither form; Qt's clipboard is to be asked then. An
// owner that agrees but stops answering for 5 s, as Qt waits, gives empty
// bytes, as Qt's clipboard would.
std::optional<Utf8SelectionBytes> ReadUtf8Selection(const std::string& displayName, XSelection which,
                                                    std::size_t room);

} // namespace dentaku::controls
