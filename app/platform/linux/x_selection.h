// The text of an X selection (CLIPBOARD or PRIMARY) as the UTF-8 bytes its
// owner sends. Qt's clipboard hands text over only as a QString: with
// megabytes pasted that is twice the text in UTF-16 beside the bytes
// received, before the entry has its own UTF-8 copy; and it waits for the
// owner on the event loop's thread, so that an owner that never finishes
// freezes the window. This reads the bytes on an X connection of its own,
// watched by the event loop, one step per answer of the owner.
#pragma once

#include "controls/selection_source.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace dentaku::platform {

// Bounds of one transfer. An owner that sends nothing for kStallLimit, or
// has not finished within kTransferLimit, has it abandoned; a text past
// kMaxSelectionBytes is more than the entry box is made to hold (its
// positions are counted in int), and ends as a paste beyond the memory does.
inline constexpr std::chrono::milliseconds kStallLimit{2000};
inline constexpr std::chrono::milliseconds kTransferLimit{30000};
inline constexpr std::size_t kMaxSelectionBytes = std::size_t{1} << 30;

// The two time bounds of a transfer: the program's are the constants above;
// tests give shorter ones.
struct TransferLimits {
    std::chrono::milliseconds stall = kStallLimit;
    std::chrono::milliseconds total = kTransferLimit;
};

// Starts reading the selection's text in the form Qt would take, made UTF-8
// as Qt makes it: UTF8_STRING, else STRING, else TEXT (both Latin-1), each
// without one closing NUL; else "text/plain;charset=utf-8" as it is; else
// "text/plain" as UTF-8 without one closing NUL.
//
// Null where the display cannot be reached (no connection of its own to be
// had: the X server may be at its limit of clients) or the selection has no
// owner. `done` is called once, from the event loop, never from within this
// call.
std::unique_ptr<controls::SelectionTransfer> StartUtf8SelectionTransfer(const std::string& displayName,
                                                                        controls::Selection which,
                                                                        std::size_t room,
                                                                        controls::SelectionDone done,
                                                                        TransferLimits limits = {});

// The entry boxes' reader where Qt runs on X11: the selection of the display
// Qt is connected to ($DISPLAY: it is given no -display). Where its transfer
// cannot start, the paste ends with nothing, from the event loop: Qt's
// clipboard would wait for the owner with the window frozen, without these
// bounds. Elsewhere it leaves every paste to Qt's clipboard.
class XSelectionReader final : public controls::SelectionReader {
public:
    explicit XSelectionReader(TransferLimits limits = {}) : limits_(limits) {}
    std::unique_ptr<controls::SelectionTransfer> Start(controls::Selection which, std::size_t room,
                                                       controls::SelectionDone done) override;
    TransferLimits Limits() const { return limits_; }

private:
    TransferLimits limits_;
};

} // namespace dentaku::platform
