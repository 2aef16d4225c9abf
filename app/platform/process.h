// What the program asks of Linux and its C library for itself.
#pragma once

#include <string>

namespace dentaku::platform {

// The running program's file, from /proc/self/exe; empty where it cannot be
// read.
std::string ExecutablePath();

// One malloc arena for all threads: Qt's X event reader and D-Bus threads
// allocate a little each, and an arena of their own would hold pages for
// it. Call it first, before any thread starts.
void UseOneMallocArena();

} // namespace dentaku::platform
