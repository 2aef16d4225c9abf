// Any X client may send the program's windows client messages of any type;
// for each of a type it does not know, Qt asks the X server the type's name,
// waiting for the answer, and prints a warning: thousands of them a second
// stall the window. Once Qt has said a type is not one it handles, the
// program drops the later messages of that type before Qt sees them, and
// says how many as the main loop ends.
#pragma once

namespace dentaku::platform {

// Once the application object exists, from its thread. Does nothing where
// the window system has no such messages.
void DropClientMessagesQtDoesNotHandle();

} // namespace dentaku::platform
