// Whether the X display the tests are meant for can be opened.
#include <X11/Xlib.h>

bool CanOpenTestDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}
