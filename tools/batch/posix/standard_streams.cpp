#include "standard_streams.h"

#include <csignal>

namespace dentaku::batch {

void PrepareStandardStreams() {
    // A closed pipe on standard output is a write error to report, not a
    // signal that ends the driver without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace dentaku::batch
