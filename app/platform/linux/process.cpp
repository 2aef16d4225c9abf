#include "platform/process.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>

namespace dentaku::platform {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

void UseOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

} // namespace dentaku::platform
