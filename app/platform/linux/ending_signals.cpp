#include "platform/ending_signals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// How long a loop has to act on a held signal before the process ends
// without it.
constexpr unsigned kSecondsToEnd = 3;

// Whether a loop serves the pipe. Atomics, not sig_atomic_t: the kernel
// hands a signal to whichever of Qt's threads it likes.
enum Phase : int { kBeforeLoop, kLoopServes, kAfterLoop };
std::atomic<int> phase{kBeforeLoop};
std::atomic<bool> deadlineSet{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// The self-pipe: the signal handler writes one byte, the event loop reads it.
// Only async-signal-safe calls in the handlers, and never Qt.
int signalPipe[2] = {-1, -1};

void EndNow(int) { _exit(0); }

void OnEndingSignal(int) {
    if (phase.load(std::memory_order_acquire) != kLoopServes) _exit(0);
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds a signal, and one is enough to end.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    if (!deadlineSet.exchange(true)) {
        struct sigaction action {};
        action.sa_handler = EndNow;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
        alarm(kSecondsToEnd);
    }
    errno = savedErrno;
}

bool StartedIgnored(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void DrainSignalPipe() {
    char bytes[64];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
}

// The program's pre-initialisation array, which the loader runs before the
// start-up code of every library (Qt's among them), in the program that
// links this file: its main calls CatchEndingSignals.
void CatchAtLoad(int, char**, char**) { dentaku::platform::CatchEndingSignals(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const catchAtLoad)(int, char**, char**) = CatchAtLoad;

} // namespace

namespace dentaku::platform {

void CatchEndingSignals() {
    if (signalPipe[0] >= 0) return;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        if (!StartedIgnored(signal)) sigaction(signal, &action, nullptr);
    }
}

void ServeEndingSignals(QObject& context, void (*end)()) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [end] {
        DrainSignalPipe();
        end();
    });
    // A loop about to wait polls the pipe with the rest: from then on a
    // signal is served. A signal before that ends the process in the
    // handler, as does one after the main loop, while the program is ending.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, notifier, [] {
        int before = kBeforeLoop;
        phase.compare_exchange_strong(before, kLoopServes, std::memory_order_release);
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, notifier,
                     [] { phase.store(kAfterLoop, std::memory_order_release); });
}

} // namespace dentaku::platform
