// The line for a platform Qt cannot start, from the messages Qt 6.4 logs
// (copied from real runs) and the displays the environment names.
#include "shell/platform_failure.h"

#include <gtest/gtest.h>

namespace {

using dentaku::app::PlatformFailureLine;

const std::string kWaylandMissing = R"(Could not find the Qt platform plugin "wayland" in "")";
const std::string kWaylandNoConnection = "Failed to create wl_display (No such file or directory)";
const std::string kWaylandFailed = R"(Could not load the Qt platform plugin "wayland" in "" even though it was found.)";
const std::string kXcbNoConnection = "could not connect to display :no-such";
const std::string kXcbFailed = R"(Could not load the Qt platform plugin "xcb" in "" even though it was found.)";
const std::string kFatal =
    "This application failed to start because no Qt platform plugin could be initialized. "
    "Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb, wayland.\n";

TEST(PlatformFailure, NamesThePlatformThatHadADisplayAndItsCause) {
    const struct {
        std::vector<std::string> messages;
        dentaku::app::DisplayNames displays;
        const char* line;
    } cases[] = {
        // A Wayland session without XWayland and without Qt's plugin for it.
        {{kWaylandMissing, "could not connect to display ", kXcbFailed, kFatal}, {"", "wl-test"},
         R"(dentaku: Qt's "wayland" platform plugin is not installed (Debian package qt6-wayland))"},
        // QT_QPA_PLATFORM=wayland beside a working X display: Wayland is named.
        {{kWaylandNoConnection, kWaylandFailed, kFatal}, {":0", "wl-test"},
         "dentaku: cannot connect to the Wayland display wl-test (No such file or directory)"},
        {{kWaylandNoConnection, kWaylandFailed, kFatal}, {":0", ""},
         "dentaku: cannot connect to the Wayland display wayland-0 (No such file or directory)"},
        // Qt's default order tries Wayland first; only X had a display.
        {{kWaylandNoConnection, kWaylandFailed, kXcbNoConnection, kXcbFailed, kFatal}, {":no-such", ""},
         "dentaku: cannot open the X display :no-such"},
        // QT_QPA_PLATFORM=xcb on Wayland without XWayland.
        {{kXcbFailed, kFatal}, {"", "wayland-0"}, "dentaku: no X display to show the window on (DISPLAY is not set)"},
        {{kXcbFailed, kFatal}, {"", ""},
         "dentaku: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {{kWaylandNoConnection, kWaylandFailed, kXcbFailed, kFatal}, {"", ""},
         "dentaku: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {{R"(Could not find the Qt platform plugin "nosuch" in "")", kFatal}, {":0", ""},
         R"(dentaku: Qt's "nosuch" platform plugin is not installed)"},
        {{R"(Could not load the Qt platform plugin "eglfs" in "" even though it was found.)", kFatal}, {":0", ""},
         R"(dentaku: Qt's "eglfs" platform could not start)"},
        // A fatal message that is not about a platform is passed on.
        {{"QApplication: invalid style override passed", "Something else went wrong\nin detail"}, {":0", ""},
         "dentaku: Qt could not start: Something else went wrong"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlatformFailureLine(c.messages, c.displays), c.line) << c.line;
}

} // namespace
