// The one byte the steps read and write numbers with, as the locale in force
// gives it. The application object sets it at the start and on each change of
// the locale; the forms read it.
#pragma once

namespace dentaku::form {

char DecimalSeparator() noexcept;
void SetDecimalSeparator(char separator) noexcept;

} // namespace dentaku::form
