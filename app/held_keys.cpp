#include "held_keys.h"

#include <QGuiApplication>

#include <dlfcn.h>

#include <xcb/xcb.h>
// The XKB header, written for C, names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace dentaku::app {

namespace {

// The XCB libraries are reached through the handle of the one Qt's X11
// plugin has already loaded, not linked: linked, they would stand in the
// global symbol scope before Qt, and every symbol the dynamic linker looks up
// at start-up, most of them Qt's own, would be looked for in them first.
template <class Function>
Function* Symbol(void* library, const char* name) {
    return reinterpret_cast<Function*>(dlsym(library, name));
}

} // namespace

void ReportHeldKeysOnce() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return;
    // Only an X11 connection has XKB; the plugin links the library, so this
    // finds it loaded.
    void* const xkb = dlopen("libxcb-xkb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (xkb == nullptr) return;
    auto* const perClientFlags = Symbol<decltype(xcb_xkb_per_client_flags)>(xkb, "xcb_xkb_per_client_flags");
    auto* const discardReply = Symbol<decltype(xcb_discard_reply)>(xkb, "xcb_discard_reply");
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
    // The plugin's reference keeps the library loaded; this one is released.
    dlclose(xkb);
}

} // namespace dentaku::app
