/*
 * Turns key names into keycodes and injects them over an X connection that the object owns.
 */
#include "fake_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

FakeKeyboard::FakeKeyboard() : display_(XOpenDisplay(nullptr)) {}

FakeKeyboard::~FakeKeyboard() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

void FakeKeyboard::Press(const char* key) { Send(key, true); }
void FakeKeyboard::Release(const char* key) { Send(key, false); }

void FakeKeyboard::Send(const char* key, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key));
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    // Xlib buffers requests in the client, so an unflushed press could sit unsent while the caller
    // waits.
    XFlush(display_);
}
