// How the program ends besides the closing of its main window: a termination
// signal ends it the same way, and losing the display ends it too; the exit
// code is 0 either way.
#pragma once

class QCoreApplication;

namespace dentaku::app {

// Once the application object exists: a held signal makes every running
// event loop end, the error box's too, so Run returns and the program ends
// as when its main window is closed; a process exit from beneath the
// program while `application` lives (Qt's X11 plugin on a lost display)
// becomes exit code 0, and so does Qt's Wayland plugin's end on a lost
// compositor. Installs a message handler that passes every message on to the
// one installed before.
void EndOnSignalsAndLostDisplay(QCoreApplication& application);

} // namespace dentaku::app
