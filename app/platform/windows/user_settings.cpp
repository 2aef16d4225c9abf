#include "platform/user_settings.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>

#include <windows.h>

namespace dentaku::platform {

// Read into room for one character and its terminator: a longer setting
// fails the read and gives '.', as one of the upper half does by the rule.
char UserDecimalSeparator() {
    wchar_t setting[2] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, setting, 2);
    if (length != 2) return '.';
    return SeparatorOrPoint(std::wstring_view(setting, 1));
}

namespace {

// WM_SETTINGCHANGE is sent to every top-level window, the hidden ones Qt
// keeps among them: each posts one event, and reading the separator again
// costs one call.
class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" && static_cast<const MSG*>(message)->message == WM_SETTINGCHANGE)
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LocaleChange));
        return false;
    }
};

SettingChangeFilter settingChanges;

} // namespace

void AnnounceSettingChanges() {
    QCoreApplication::instance()->installNativeEventFilter(&settingChanges);
}

// "ＭＳ Ｐゴシック" comes with Windows' Japanese supplemental fonts (Qt knows it
// by its English name as well); BIZ UDPゴシック, whose lines are as high as
// its pixel size, came with Windows 10; failing both, the Japanese UI face of
// Windows 10 and later, then of Windows 7 and 8.
QStringList StandInFacesForMsPGothic() {
    return {QStringLiteral("MS PGothic"), QStringLiteral("BIZ UDPゴシック"), QStringLiteral("BIZ UDPGothic"),
            QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI")};
}

} // namespace dentaku::platform
