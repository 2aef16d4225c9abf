/*
 * Reads the running program's path from /proc and adjusts two process-wide limits, malloc's arenas
 * and open descriptors.
 */
#include "platform/process.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

namespace dentaku::platform {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no closing NUL, so the length bounds the string; failure gives an empty one.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

void UseOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

long MakeRoomForOpenFiles(long needed) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
        files.rlim_cur >= static_cast<rlim_t>(needed))
        return 0;
    const rlim_t wanted = static_cast<rlim_t>(needed);
    if (files.rlim_max == RLIM_INFINITY || files.rlim_max >= wanted) {
        files.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &files) == 0) return 0;
    }
    // With needed 4096, soft limit 256 and hard limit 1024, nothing is changed and 256 is
    // returned.
    return static_cast<long>(files.rlim_cur);
}

} // namespace dentaku::platform
