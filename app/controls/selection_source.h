// Another program's selection text (CLIPBOARD or PRIMARY) as the UTF-8 bytes
// its owner sends. Qt's clipboard hands text over only as a QString: with
// megabytes pasted that is twice the text in UTF-16 beside the bytes
// received, before the entry has its own UTF-8 copy; and it waits for the
// owner on the event loop's thread, so that an owner that never finishes
// freezes the window. Where the platform can read the bytes itself, it
// installs a reader here, whose transfer runs on the event loop and reports
// once when it ends; the entry box asks it first and falls back on Qt's
// clipboard.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace dentaku::controls {

enum class Selection { Clipboard, Primary };

struct ReceivedSelection {
    enum class End {
        Text,         // `bytes` is the text, as UTF-8 the way Qt would make it
        Nothing,      // no text offered, refused, broke the protocol, stalled or took too long
        OutOfMemory,  // more than the program can hold
    };
    End end = End::Nothing;
    std::string bytes;
};

// A transfer under way. Destroying it abandons it: nothing is reported
// after. It is not to be destroyed from within its own report (hand it to
// deleteLater there).
class SelectionTransfer : public QObject {
public:
    using QObject::QObject;
};

using SelectionDone = std::function<void(ReceivedSelection)>;

class SelectionReader {
public:
    virtual ~SelectionReader() = default;
    // Starts a transfer whose text gets `room` bytes of spare capacity;
    // `done` is called once, from the event loop, never from within this
    // call. Null where Qt's clipboard is to be asked at once.
    virtual std::unique_ptr<SelectionTransfer> Start(Selection which, std::size_t room, SelectionDone done) = 0;
};

// The reader every entry box asks; nullptr, as at the start: Qt's clipboard
// alone. The reader must outlive the entry boxes' use of it.
void InstallSelectionReader(SelectionReader* reader) noexcept;
SelectionReader* InstalledSelectionReader() noexcept;

} // namespace dentaku::controls
