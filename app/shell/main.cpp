#include "form/Unit1.h"
#include "application.h"
#include "platform/ending.h"

#include <malloc.h>

int main(int argc, char* argv[]) {
    // One malloc arena for all threads: Qt's X event reader and D-Bus threads
    // allocate a little each, and an arena of their own would hold pages for it.
    mallopt(M_ARENA_MAX, 1);
    dentaku::app::CatchEndingSignals();
    TApplication application(argc, argv);
    dentaku::app::EndOnSignalsAndLostDisplay(application);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const dentaku::Exception& E) {
        Application->ShowException(E);
    }
    return 0;
}
