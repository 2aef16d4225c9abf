// The system's font configuration, loaded on a thread of its own while Qt
// connects to the display.
//
// Reading fontconfig's configuration (its XML files and caches) is the
// dearest single step of the start, and Qt takes it only once the window's
// font is first asked for, after the display connection is up; the two do
// not depend on each other. Qt then finds the configuration loaded.
#pragma once

namespace dentaku::app {

// Starts the load, if the program may run on more than one processor, the
// font library is loaded (Qt's GUI library links it) and a thread can be
// had; otherwise Qt loads the configuration itself, as it would have. Call
// it after the environment is set for Qt and before Qt's application object
// is made.
void StartLoadingFontConfig();

// Waits for the load to end. Call it before anything asks for a font.
void AwaitFontConfig();

} // namespace dentaku::app
