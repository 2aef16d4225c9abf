/*
 * Creates the application object, then the main form, and runs them; a dentaku exception from
 * these steps is shown, and main still returns 0.
 */
#include "Unit1.h"
#include "application.h"
#include "ending.h"

int main(int argc, char* argv[]) {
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
