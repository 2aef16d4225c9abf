// What the program asks of the system and its C library for itself.
#pragma once

#include <string>

namespace dentaku::platform {

// The running program's file in UTF-8 (Linux: /proc/self/exe; Windows: the
// module's file name); empty where it cannot be read.
std::string ExecutablePath();

// One malloc arena for all threads: Qt's X event reader and D-Bus threads
// allocate a little each, and an arena of their own would hold pages for
// it. Call it first, before any thread starts. (Windows has one heap
// already.)
void UseOneMallocArena();

} // namespace dentaku::platform
