#include "Unit1.h"
#include "application.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const dentaku::Exception& E) {
        Application->ShowException(E);
    }
    return 0;
}
