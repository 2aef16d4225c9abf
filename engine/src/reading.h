// The reader without its shortcuts, for tests and fuzzers to hold the fast
// path against.
#pragma once

#include <string_view>

#include "dentaku/number_text.h"

namespace dentaku::detail {

// Every digit accumulated in extended precision, every scale by the three
// tables: the plain algorithm. ReadNumberText must agree with it bit for bit.
ReadResult ReadNumberTextReference(std::string_view text, char decimalSeparator) noexcept;

} // namespace dentaku::detail
