#include "platform_failure.h"

#include <optional>
#include <string_view>

namespace dentaku::app {

namespace {

// A platform Qt tried and gave up: its plugin was missing, or it was found
// and could not start (no connection to its display, typically).
struct Attempt {
    std::string platform;
    bool installed;
};

// The text between `lead` and the next `close` in `message`, if it has them.
std::optional<std::string> Between(std::string_view message, std::string_view lead, char close) {
    const std::size_t at = message.find(lead);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + lead.size();
    const std::size_t end = message.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(message.substr(start, end - start));
}

std::vector<Attempt> AttemptsIn(const std::vector<std::string>& messages) {
    std::vector<Attempt> attempts;
    for (const std::string& message : messages) {
        if (auto missing = Between(message, "Could not find the Qt platform plugin \"", '"'))
            attempts.push_back({*missing, false});
        else if (auto failed = Between(message, "Could not load the Qt platform plugin \"", '"'))
            attempts.push_back({*failed, true});
    }
    return attempts;
}

bool IsWayland(const std::string& platform) { return platform.starts_with("wayland"); }

bool HasDisplay(const Attempt& attempt, const DisplayNames& displays) {
    if (attempt.platform == "xcb") return !displays.x11.empty();
    if (IsWayland(attempt.platform)) return !displays.wayland.empty();
    return false;
}

// The reason Qt's Wayland plugin gave, e.g. "No such file or directory".
std::string WaylandReason(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        if (auto reason = Between(message, "Failed to create wl_display (", ')')) return *reason;
    }
    return {};
}

} // namespace

std::string PlatformFailureLine(const std::vector<std::string>& qtMessages, const DisplayNames& displays) {
    const std::string lead = "dentaku: ";
    const std::vector<Attempt> attempts = AttemptsIn(qtMessages);
    if (attempts.empty() && !qtMessages.empty()) {
        // Not a platform that failed: Qt's last word, its first line.
        const std::string& last = qtMessages.back();
        return lead + "Qt could not start: " + last.substr(0, last.find('\n'));
    }
    const Attempt* reported = attempts.size() == 1 ? &attempts.front() : nullptr;
    for (const Attempt& attempt : attempts) {
        if (reported == nullptr && HasDisplay(attempt, displays)) reported = &attempt;
    }
    const bool noDisplayAtAll = displays.x11.empty() && displays.wayland.empty();
    if (reported == nullptr || (reported->installed && noDisplayAtAll))
        return lead + "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";

    const std::string& platform = reported->platform;
    if (!reported->installed) {
        std::string line = lead + "Qt's \"" + platform + "\" platform plugin is not installed";
        if (IsWayland(platform)) line += " (Debian package qt6-wayland)";
        return line;
    }
    if (platform == "xcb") {
        if (displays.x11.empty()) return lead + "no X display to show the window on (DISPLAY is not set)";
        return lead + "cannot open the X display " + displays.x11;
    }
    if (IsWayland(platform)) {
        // Without WAYLAND_DISPLAY, Wayland clients look for "wayland-0".
        const std::string name = displays.wayland.empty() ? "wayland-0" : displays.wayland;
        std::string line = lead + "cannot connect to the Wayland display " + name;
        if (const std::string reason = WaylandReason(qtMessages); !reason.empty()) line += " (" + reason + ")";
        return line;
    }
    return lead + "Qt's \"" + platform + "\" platform could not start";
}

} // namespace dentaku::app
