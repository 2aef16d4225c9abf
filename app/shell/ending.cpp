#include "ending.h"

#include "application.h"
#include "messages.h"
#include "platform/ending_signals.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// As when the main window closes: Run's loop ends, and with it every nested
// one, so an error box that is up returns as if dismissed (also one shown
// for a failure at start-up, before Run); no loop starts after it.
void EndEveryEventLoop() {
    Dispatch(QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
}

// Qt's X11 plugin ends the process with exit(1) when its connection to the
// display breaks, from inside the event loop. The program itself only ends
// by returning from main, after the application object is gone; so an exit
// while it lives comes from beneath, and this handler ends the process there
// with code 0. _Exit is allowed in an atexit handler; the destructors it
// leaves out would run under a Qt that has lost its display.
void EndWithZeroFromBeneath() {
    if (QCoreApplication::instance() == nullptr) return;
    dentaku::app::WriteLeftOutMessages();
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
        dentaku::app::WriteLeftOutMessages();
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace

namespace dentaku::app {

void EndOnSignalsAndLostDisplay(QCoreApplication& application) {
    std::atexit(EndWithZeroFromBeneath);
    messagesBefore = qInstallMessageHandler(EndWithZeroOnLostCompositor);
    dentaku::platform::ServeEndingSignals(application, EndEveryEventLoop);
}

} // namespace dentaku::app
