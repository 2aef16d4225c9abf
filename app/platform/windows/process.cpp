#include "platform/process.h"

#include <windows.h>

#include <string>

namespace dentaku::platform {

// The module's full name in UTF-16, as long as it is (past MAX_PATH with a
// long-path prefix), in UTF-8 for the title.
std::string ExecutablePath() {
    constexpr DWORD kLongestPath = 32768;
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        if (name.size() >= kLongestPath) return {};
        name.resize(name.size() * 2);
    }
    const int wide = static_cast<int>(name.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string path(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), wide, path.data(), bytes, nullptr, nullptr);
    return path;
}

// The C runtime's heap on Windows is the process heap, one for all threads.
void UseOneMallocArena() {}

// Windows sets no limit on a process's handles that a program would reach.
long MakeRoomForOpenFiles(long) { return 0; }

} // namespace dentaku::platform
