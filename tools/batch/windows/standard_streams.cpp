#include "standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace dentaku::batch {

void PrepareStandardStreams() {
    // The C runtime's text mode would drop the "\r" of a "\r\n" (a byte the
    // text keeps), end the input at a Ctrl+Z and write "\n" as "\r\n".
    // A closed pipe already comes back as a write error (EPIPE): Windows
    // has no SIGPIPE.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace dentaku::batch
