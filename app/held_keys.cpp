#include "held_keys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The XKB header, written for C, names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace dentaku::app {

void ReportHeldKeysOnce() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    constexpr auto kDetectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The reply is awaited so that no key event reaches Qt before the
    // server has switched. A server without XKB answers with an error, and
    // keeps its old repeats.
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, kDetectable, kDetectable, 0, 0, 0),
        &error));
    std::free(error);
}

} // namespace dentaku::app
