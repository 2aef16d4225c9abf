// The entry point of the test programs that run against the test X server:
// the application object, then the tests.
#include "shell/application.h"

#include <gtest/gtest.h>

#include <cstdio>

bool CanOpenTestDisplay();  // display_check.cpp: Xlib kept out of the files that include Qt

int main(int argc, char** argv) {
    // Without a display the application object would end the process with
    // the program's own exit code 0, and the run would look like a pass.
    if (!CanOpenTestDisplay()) {
        std::fprintf(stderr, "%s: cannot open the X display; run it under the test X server\n", argv[0]);
        return 1;
    }
    TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
