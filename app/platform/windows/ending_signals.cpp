#include "platform/ending_signals.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

// The endings Windows has besides the close box and Alt+F4, which close the
// main window as on any system:
// - WM_CLOSE from another program (taskkill without /F) goes to each of the
//   program's top-level windows. Qt ignores it on a window that a modal box
//   blocks, and disables such a window natively, so that the user cannot
//   close it; a WM_CLOSE on a disabled window therefore comes from outside,
//   and ends the program as a termination signal does on Linux.
// - Logging off or shutting down: once WM_ENDSESSION says the session ends,
//   the system may end the process at any moment after the message returns,
//   with a code of its choosing; the program ends itself first, with 0.
// - The console's events (Ctrl+C, Ctrl+Break, its window closed), when the
//   program runs attached to a console: the system calls the handler on a
//   thread of its own, which hands the ending to the event loop.
// taskkill /F and TerminateProcess end the process with the code they give;
// nothing in the process runs then.

namespace {

// How long a loop has to act on a console event before the process ends
// without it.
constexpr DWORD kMillisecondsToEnd = 3000;

enum Phase : int { kBeforeLoop, kLoopServes, kAfterLoop };
std::atomic<int> phase{kBeforeLoop};
std::atomic<bool> caught{false};

// Set while a loop serves the endings; read by the console's thread.
QPointer<QObject> servedContext;
void (*servedEnd)() = nullptr;

[[noreturn]] void EndNow() {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 0);
    std::_Exit(0);
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    if (phase.load(std::memory_order_acquire) != kLoopServes) EndNow();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {
            if (servedContext != nullptr && servedEnd != nullptr) servedEnd();
        },
        Qt::QueuedConnection);
    // The process ends when main returns; should the loop not come round to
    // it, it ends here. Returning would let the system end it, for a closed
    // console with a code of its own.
    Sleep(kMillisecondsToEnd);
    EndNow();
}

class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam != FALSE) EndNow();
        if (msg->message == WM_CLOSE && phase.load(std::memory_order_acquire) == kLoopServes &&
            GetParent(msg->hwnd) == nullptr && !IsWindowEnabled(msg->hwnd) && servedEnd != nullptr) {
            servedEnd();
            return true;
        }
        return false;
    }
};

} // namespace

namespace dentaku::platform {

void CatchEndingSignals() {
    if (caught.exchange(true)) return;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ServeEndingSignals(QObject& context, void (*end)()) {
    if (!caught.load()) return;
    servedContext = &context;
    servedEnd = end;
    static SessionEndFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context, [] {
        int before = kBeforeLoop;
        phase.compare_exchange_strong(before, kLoopServes, std::memory_order_release);
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &context, [] {
        phase.store(kAfterLoop, std::memory_order_release);
        QCoreApplication::instance()->removeNativeEventFilter(&filter);
    });
}

} // namespace dentaku::platform
