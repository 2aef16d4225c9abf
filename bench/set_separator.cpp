// Sets the user's decimal separator in Windows' regional settings and
// announces the change as the Control Panel does (WM_SETTINGCHANGE to every
// top-level window): scripts/windows-window-test starts the program after
// it. Usage: dentaku-set-separator TEXT   (one to three ASCII characters)
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::size_t length = std::strlen(argv[1]);
    if (length == 0 || length > 3) return 2;
    wchar_t separator[4] = {};
    for (std::size_t i = 0; i < length; ++i) separator[i] = static_cast<wchar_t>(static_cast<unsigned char>(argv[1][i]));
    if (SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) == FALSE) return 1;
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                        5000, &answer);
    return 0;
}
