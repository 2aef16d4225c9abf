// A clipboard owner that never renders (Windows): it offers text to be
// rendered on demand, then stops answering messages, as a hung program
// does. scripts/windows-window-test times a paste against it.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const HWND window = CreateWindowExW(0, L"STATIC", L"stalled clipboard owner", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, nullptr, nullptr);
    if (window == nullptr || OpenClipboard(window) == FALSE) return 1;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr);  // rendered when asked, which it never is
    CloseClipboard();
    Sleep(INFINITE);
    return 0;
}
