#include "platform/held_keys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The XKB header, written for C, names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/linux/loaded_library.h"

namespace dentaku::platform {

void ReportHeldKeysOnce() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return;
    // Only an X11 connection has XKB; the plugin links the library.
    auto* const perClientFlags =
        LoadedSymbol<decltype(xcb_xkb_per_client_flags)>("libxcb-xkb.so.1", "xcb_xkb_per_client_flags");
    auto* const discardReply = LoadedSymbol<decltype(xcb_discard_reply)>("libxcb.so.1", "xcb_discard_reply");
    if (perClientFlags != nullptr && discardReply != nullptr) {
        xcb_connection_t* connection = x11->connection();
        constexpr auto kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        // No reply is awaited: the server handles requests in order, and this
        // one goes before the window is mapped, so no key reaches the program
        // before the switch. A server without XKB refuses it, and keeps its
        // old repeats.
        const xcb_xkb_per_client_flags_cookie_t request =
            perClientFlags(connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0);
        discardReply(connection, request.sequence);
    }
}

} // namespace dentaku::platform
