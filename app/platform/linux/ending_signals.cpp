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

// Every signal whose default action ends the process, but for SIGQUIT, by
// which a user asks for a core dump, and the faults (SIGSEGV, SIGABRT, ...),
// which report a fault of the program's own: each ends it as the closing of
// its window does, with exit code 0. SIGPIPE is no ending: a write to an
// output that is gone is merely lost.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL,
#ifdef SIGSTKFLT  // not on every architecture
    SIGSTKFLT,
#endif
    SIGPWR,
};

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
    if (phase.load(std::memory_order_acquire) != kLoopServes || signalPipe[1] < 0) _exit(0);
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

// Descriptors 0, 1 and 2 that the program was started without are opened on
// /dev/null: else the next file opened takes the number, and what Qt or a
// library writes to standard error lands in it (the self-pipe, read as an
// ending; the X connection, whose stream it breaks).
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return;  // the pipe below is kept above 2 all the same
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// `fd`, moved to 3 or above where it is one of the standard three.
int AboveStandard(int fd) {
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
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
    static bool caught = false;
    if (caught) return;
    caught = true;
    OpenStandardDescriptors();
    // Without a pipe (no descriptor left) a signal ends the process at once.
    if (int ends[2]; pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalPipe[0] = AboveStandard(ends[0]);
        signalPipe[1] = AboveStandard(ends[1]);
        if (signalPipe[0] < 0 || signalPipe[1] < 0) {
            for (int& end : signalPipe) {
                if (end >= 0) close(end);
                end = -1;
            }
        }
    }
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const auto catchEnding = [&](int signal) {
        if (!StartedIgnored(signal)) sigaction(signal, &action, nullptr);
    };
    for (const int signal : kEndingSignals) catchEnding(signal);
    // The real-time signals the C library leaves to programs end it too.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchEnding(signal);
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
