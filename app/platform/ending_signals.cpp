#include "ending_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The self-pipe: the signal handler writes one byte, the event loop reads it.
// Nothing but write(2) may run in the handler, and Qt must not.
int signalPipe[2] = {-1, -1};

void HoldSignal(int) {
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds a signal, and one is enough to end.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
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

} // namespace

namespace dentaku::platform {

void CatchEndingSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default
    struct sigaction action {};
    action.sa_handler = HoldSignal;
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
}

} // namespace dentaku::platform
