// What Qt is told of the command line: the program's name and nothing else.
// The program takes no arguments, and none may reach Qt either, whose own
// options (-platform, -display, -style, -reverse, -qwindowgeometry, ...)
// would otherwise take effect. Qt's environment variables still apply.
#pragma once

namespace dentaku::app {

// Qt keeps both for the life of the application object; they live as long
// as the process. The count is 1, or 0 for a program started without even
// its name; the vector is the name alone.
int& QtArgumentCount(int argc);
char** QtArgumentVector(char** argv);

} // namespace dentaku::app
