// The numeric locale of the C library, whose radix character is the decimal
// separator on Linux.
#pragma once

#include <string>

namespace dentaku::platform {

// The locale name that decides the numeric format: the first non-empty of
// LC_ALL, LC_NUMERIC and LANG; empty when none is set.
std::string NumericLocaleName();

// The decimal separator of a numeric locale: its radix character by the
// one-byte rule (SeparatorOrPoint); '.' for an unknown locale. An empty name
// means the "C" locale.
char DecimalSeparatorOfLocale(const std::string& localeName);

} // namespace dentaku::platform
