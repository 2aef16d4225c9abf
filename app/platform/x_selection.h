// The text of an X selection (CLIPBOARD or PRIMARY) as the UTF-8 bytes its
// owner sends, read on an X connection of its own, so that nothing of Qt's
// event handling waits or reenters while it does.
#pragma once

#include "controls/selection_source.h"

#include <cstddef>
#include <optional>
#include <string>

namespace dentaku::platform {

using controls::Selection;
using controls::Utf8SelectionBytes;

// Picks the selection's text in a UTF-8 form where Qt would take that
// form too: UTF8_STRING if offered; "text/plain;charset=utf-8" if offered
// and neither STRING nor TEXT is (Qt reads those, as Latin-1, before it).
// `room` bytes of capacity are left after the text.
//
// nullopt: the display cannot be reached, the selection has no owner, or
// the owner offers neither form; Qt's clipboard is to be asked then. An
// owner that agrees but stops answering for 5 s, as Qt waits, gives empty
// bytes, as Qt's clipboard would.
std::optional<Utf8SelectionBytes> ReadUtf8Selection(const std::string& displayName, Selection which,
                                                    std::size_t room);

// The entry boxes' reader where Qt runs on X11: the selection of the display
// Qt is connected to ($DISPLAY: it is given no -display). Elsewhere it
// leaves every paste to Qt's clipboard.
class XSelectionReader final : public controls::SelectionReader {
public:
    std::optional<Utf8SelectionBytes> ReadUtf8(Selection which, std::size_t room) override;
};

} // namespace dentaku::platform
