#include "ending.h"

#include "shell/application.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// As when the main window closes: Run's loop ends, and with it every nested
// one, so an error box that is up returns as if dismissed (also one shown
// for a failure at start-up, before Run); no loop starts after it.
void EndEveryEventLoop() { QCoreApplication::exit(0); }

// Qt's X11 plugin ends the process with exit(1) when its connection to the
// display breaks, from inside the event loop. The program itself only ends
// by returning from main, after the application object is gone; so an exit
// while it lives comes from beneath, and this handler ends the process there
// with code 0. _Exit is allowed in an atexit handler; the destructors it
// leaves out would run under a Qt that has lost its display.
void EndWithZeroFromBeneath() {
    if (QCoreApplication::instance() == nullptr) return;
    std::fflush(nullptr);
    std::_Exit(0);
}

// Qt's Wayland plugin, when its connection to the compositor breaks, prints
// one of these warnings and then calls _exit(1), which no atexit handler
// sees; the warning is the last the program hears, on whichever thread.
bool IsLostCompositorWarning(QtMsgType type, const QString& text) {
    return type == QtWarningMsg && text.startsWith(QLatin1String("The Wayland connection "));
}

QtMessageHandler messagesBefore = nullptr;

// The warning still goes out as before; then the process ends with code 0
// where Qt would end it with 1.
void EndWithZeroOnLostCompositor(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    messagesBefore(type, context, text);
    if (IsLostCompositorWarning(type, text) && QCoreApplication::instance() != nullptr) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace

namespace dentaku::app {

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

void EndOnSignalsAndLostDisplay(QCoreApplication& application) {
    std::atexit(EndWithZeroFromBeneath);
    messagesBefore = qInstallMessageHandler(EndWithZeroOnLostCompositor);
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        Dispatch(&application, [] {
            DrainSignalPipe();
            EndEveryEventLoop();
        });
    });
}

} // namespace dentaku::app
