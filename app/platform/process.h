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

// Room for `needed` open files: the process's limit is raised as far as the
// system lets it (to its hard limit). The limit where it stays below
// `needed`; 0 where there is room.
long MakeRoomForOpenFiles(long needed);

} // namespace dentaku::platform
