// The one line the program prints when Qt cannot start a window system
// platform: which platform failed and why, worked out from what Qt logged on
// the way, so that the user is not sent after the wrong display.
#pragma once

#include <string>
#include <vector>

namespace dentaku::app {

// What the environment names; an unset variable is empty.
struct DisplayNames {
    std::string x11;      // DISPLAY
    std::string wayland;  // WAYLAND_DISPLAY
};

// `qtMessages` are the messages Qt logged while it tried its platforms, in
// order, its fatal one last. Of the platforms it tried, the one reported is
// the first that had a display to use; when only one was tried, that one.
// The line starts with "dentaku: " and ends without a newline.
//     ["Could not find the Qt platform plugin \"wayland\" in \"\"", ...xcb failed...],
//     {"", "wl-test"}  -> dentaku: Qt's "wayland" platform plugin is not installed
//                         (Debian package qt6-wayland)
std::string PlatformFailureLine(const std::vector<std::string>& qtMessages,
                                const DisplayNames& displays);

} // namespace dentaku::app
