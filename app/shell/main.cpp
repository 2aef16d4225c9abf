#include "application.h"
#include "ending.h"
#include "messages.h"
#include "form/Unit1.h"
#include "platform/ending_signals.h"
#include "platform/process.h"

#include <cstdio>

namespace {

// Open files the program needs at most: about a dozen at once (the X
// connection, its event queue's wakeups, fonts, D-Bus), a few more while a
// plugin or a face is loaded, one per paste, an input method's and a screen
// reader's connections; with room to spare. Below it GLib aborts the
// process when it cannot make its event loop's wakeup, or a plugin is
// silently missing.
constexpr long kOpenFilesNeeded = 32;

} // namespace

int main(int argc, char* argv[]) {
    dentaku::platform::UseOneMallocArena();
    dentaku::platform::CatchEndingSignals();
    if (const long limit = dentaku::platform::MakeRoomForOpenFiles(kOpenFilesNeeded); limit != 0) {
        std::fprintf(stderr, "dentaku: too few open files allowed (ulimit -n %ld; it needs %ld)\n", limit,
                     kOpenFilesNeeded);
        return 0;
    }
    dentaku::app::WriteMessagesWithoutWaiting();
    TApplication application(argc, argv);
    dentaku::app::EndOnSignalsAndLostDisplay(application);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const dentaku::Exception& E) {
        Application->ShowException(E);
    }
    dentaku::app::WriteLeftOutMessages();
    return 0;
}
