// Writing to the program's standard error without ever waiting: the event
// loop's thread writes Qt's messages, and a reader that has stopped reading
// (a full pipe, a terminal held with Ctrl+S) must not stop the window.
#pragma once

#include <string_view>

namespace dentaku::platform {

// Writes what the output takes at once; the rest is lost. Safe to call
// from any thread. Does nothing where there is no standard error.
void WriteToStandardError(std::string_view text) noexcept;

} // namespace dentaku::platform
