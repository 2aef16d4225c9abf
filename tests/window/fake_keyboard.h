// Keys pressed and released through the X server (XTest), as on a real
// keyboard, so the server's own auto-repeat runs while one is held. Xlib
// stays in fake_keyboard.cpp: its macros clash with Qt's names.
#pragma once

struct _XDisplay;

class FakeKeyboard {
public:
    FakeKeyboard();  // on the display of $DISPLAY
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    // `key` is an X key name: "space", "Return", "Shift_L".
    void Press(const char* key);
    void Release(const char* key);

private:
    void Send(const char* key, bool down);
    _XDisplay* display_;
};
