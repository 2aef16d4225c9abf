// How the entry box asks the platform for another program's selection: a
// transfer that runs on the event loop and reports once when it ends, so
// that no owner, however slow or hostile, holds the window while it goes on.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace dentaku::controls {

enum class XSelection { Clipboard, Primary };

struct ReceivedSelection {
    enum class End {
        Text,         // `bytes` is the UTF-8 the owner sent
        AskQt,        // the owner offers no UTF-8 form: Qt's clipboard is to read it
        Nothing,      // refused, broke the protocol, stalled or took too long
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
// Starts a transfer whose text gets `room` bytes of spare capacity; null
// where the platform has no reader of its own or the selection has no
// owner, and Qt's clipboard is to be asked at once.
using SelectionReader = std::unique_ptr<SelectionTransfer> (*)(XSelection which, std::size_t room,
                                                              SelectionDone done);

} // namespace dentaku::controls
