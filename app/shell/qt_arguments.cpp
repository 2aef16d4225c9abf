/*
 * Cuts the command line down into static storage that each call overwrites.
 */
#include "qt_arguments.h"

namespace dentaku::app {

int& QtArgumentCount(int argc) {
    static int count = 0;
    count = argc > 0 ? 1 : 0;
    return count;
}

char** QtArgumentVector(char** argv) {
    // The second slot is the null that ends an argv.
    static char* vector[2] = {nullptr, nullptr};
    vector[0] = argv != nullptr ? argv[0] : nullptr;
    return vector;
}

} // namespace dentaku::app
