#include "application.h"
#include "ending.h"
#include "form/Unit1.h"
#include "platform/ending_signals.h"
#include "platform/process.h"

int main(int argc, char* argv[]) {
    dentaku::platform::UseOneMallocArena();
    dentaku::platform::CatchEndingSignals();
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
