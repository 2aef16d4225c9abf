#include "platform/user_settings.h"

#include "platform/linux/numeric_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

namespace dentaku::platform {

std::string NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

namespace {

char SeparatorFromRadix(const char* radix) {
    return radix != nullptr ? SeparatorOrPoint(std::string_view(radix)) : '.';
}

} // namespace

char DecimalSeparatorOfLocale(const std::string& localeName) {
    const char* name = localeName.empty() ? "C" : localeName.c_str();
    // Qt has already made the user's locale the program's (setlocale at its
    // start); when that is the one named, its radix is read from it rather
    // than from a second copy, which would run libc code nothing else needs.
    if (const char* inForce = setlocale(LC_NUMERIC, nullptr); inForce != nullptr && std::strcmp(inForce, name) == 0)
        return SeparatorFromRadix(nl_langinfo(RADIXCHAR));
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return '.';
    const char separator = SeparatorFromRadix(nl_langinfo_l(RADIXCHAR, locale));
    freelocale(locale);
    return separator;
}

char UserDecimalSeparator() { return DecimalSeparatorOfLocale(NumericLocaleName()); }

void AnnounceSettingChanges() {}

// fontconfig may list an installed copy under the English name; then BIZ
// UDPGothic, whose lines are as high as the named face's; then Debian's
// other Japanese proportional Gothic faces, whose lines are taller.
QStringList StandInFacesForMsPGothic() {
    return {QStringLiteral("MS PGothic"), QStringLiteral("BIZ UDPGothic"), QStringLiteral("IPAPGothic"),
            QStringLiteral("Noto Sans CJK JP")};
}

} // namespace dentaku::platform
