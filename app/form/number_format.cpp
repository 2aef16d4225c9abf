/*
 * Holds the program's single decimal separator, a point until SetDecimalSeparator replaces it.
 */
#include "number_format.h"

namespace dentaku::form {

namespace {
char decimalSeparator = '.';
} // namespace

char DecimalSeparator() noexcept { return decimalSeparator; }
void SetDecimalSeparator(char separator) noexcept { decimalSeparator = separator; }

} // namespace dentaku::form
