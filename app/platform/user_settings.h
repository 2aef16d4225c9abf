// The user's settings that the program follows: the decimal separator of the
// regional settings, and the faces that stand in for the window's face where
// the system lacks it.
#pragma once

#include <QStringList>

#include <string_view>
#include <type_traits>

namespace dentaku::platform {

// The separator as the user's regional settings give it now, read anew on
// each call (the shell reads it at start and on each change of the settings,
// Qt's LocaleChange). The one-byte rule below decides.
char UserDecimalSeparator();

// Once the application object exists: makes each announcement that the
// system's settings changed reach the application as a LocaleChange event.
// Qt 6 on Windows passes WM_SETTINGCHANGE on to no such event, so the
// Windows side posts one for it, whatever setting changed; elsewhere Qt
// sends the event itself and this does nothing.
void AnnounceSettingChanges();

// The rule each system's reader applies to the setting as it reads it (in
// the locale's own bytes, or in UTF-16): a setting of exactly one unit below
// 0x80, one byte in the entry's UTF-8, is the separator; anything longer, a
// character of a code page's upper half, or nothing at all gives '.'.
template <class Unit>
constexpr char SeparatorOrPoint(std::basic_string_view<Unit> setting) {
    if (setting.size() != 1) return '.';
    const auto unit = static_cast<std::make_unsigned_t<Unit>>(setting[0]);
    return unit != 0 && unit < 0x80 ? static_cast<char>(unit) : '.';
}

// The faces to try after "ＭＳ Ｐゴシック" where it is missing, best first:
// faces whose line height equals their pixel size come first, as the named
// face's does, so the layout keeps its designed sizes.
QStringList StandInFacesForMsPGothic();

} // namespace dentaku::platform
