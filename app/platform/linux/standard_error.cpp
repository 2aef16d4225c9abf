#include "platform/standard_error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dentaku::platform {

namespace {

// Descriptor 2 is shared with whoever started the program (a shell, a
// terminal): its own flags are left alone. A pipe or a terminal is opened
// anew, in a description of the program's own that never blocks; a socket
// is sent to without waiting; a file or /dev/null takes what it is given.
struct ErrorOutput {
    int fd = -1;
    enum Kind { kWrite, kSend, kPollFirst } kind = kWrite;
};

ErrorOutput OpenErrorOutput() {
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return {};
    if (S_ISSOCK(status.st_mode)) return {STDERR_FILENO, ErrorOutput::kSend};
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) return {STDERR_FILENO, ErrorOutput::kWrite};
    const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) return {own, ErrorOutput::kWrite};
    // Without /proc: written only when the output says it has room.
    return {STDERR_FILENO, ErrorOutput::kPollFirst};
}

} // namespace

void WriteToStandardError(std::string_view text) noexcept {
    static const ErrorOutput output = OpenErrorOutput();
    if (output.fd < 0 || text.empty()) return;
    if (output.kind == ErrorOutput::kPollFirst) {
        pollfd room{output.fd, POLLOUT, 0};
        if (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) return;
    }
    ssize_t written = 0;
    do {
        written = output.kind == ErrorOutput::kSend
                      ? send(output.fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                      : write(output.fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
}

} // namespace dentaku::platform
