#include "platform/selection_reader.h"

#include <QMetaObject>

#include <windows.h>

namespace dentaku::platform {

namespace {

// How long the window waits for the clipboard's owner to show it is alive.
constexpr UINT kOwnerTimeoutMs = 2000;

// Qt's Windows clipboard reads through OLE, which asks the owner of a
// clipboard rendered on demand for its text (WM_RENDERFORMAT) and waits for
// it on the window's thread, without a limit of its own. Before a paste, the
// owner is asked for nothing (WM_NULL) with a limit instead: an owner that
// does not answer within it, or that Windows already counts as hung, gives
// no text, and the paste does nothing; one that answers is read by Qt. The
// second clipboard, the selection, Windows does not have.
class ClipboardOwnerCheck final : public controls::SelectionReader {
public:
    std::unique_ptr<controls::SelectionTransfer> Start(controls::Selection which, std::size_t,
                                                       controls::SelectionDone done) override {
        if (which != controls::Selection::Clipboard) return nullptr;
        const HWND owner = GetClipboardOwner();
        DWORD ownerProcess = 0;
        if (owner == nullptr || (GetWindowThreadProcessId(owner, &ownerProcess) != 0 &&
                                 ownerProcess == GetCurrentProcessId()))
            return nullptr;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kOwnerTimeoutMs, &answer) != 0)
            return nullptr;
        auto transfer = std::make_unique<controls::SelectionTransfer>();
        QMetaObject::invokeMethod(
            transfer.get(), [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return transfer;
    }
};

} // namespace

controls::SelectionReader& PlatformSelectionReader() {
    static ClipboardOwnerCheck reader;
    return reader;
}

} // namespace dentaku::platform
