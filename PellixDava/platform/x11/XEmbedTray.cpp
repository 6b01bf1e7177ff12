/*
 * Asks the X server whether a client owns the system-tray selection of the application's screen.
 * It takes Qt's XCB connection from the native interface and builds the selection name from the
 * screen number in DISPLAY. It then interns that atom and asks for the atom's owner. XCB replies
 * are malloc'd, so ReplyPointer frees them with std::free.
 */
#include "PellixDava/platform/x11/XEmbedTray.hpp"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace pellix::app::XEmbedTray {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// The screen DISPLAY names; the tray of that screen owns _NET_SYSTEM_TRAY_S<screen>.
int screenNumber() {
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A null name makes XCB read DISPLAY. For example, ":0.1" gives screen 1. When parsing fails,
    // screen 0 is assumed.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        return 0;
    }
    // The parser allocates the host string, which is freed here.
    std::free(host);
    return screen;
}

} // namespace

bool managerPresent() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber());
    // With only_if_exists set, an atom nobody ever created comes back as XCB_ATOM_NONE, meaning no
    // tray ever claimed it.
    const ReplyPointer<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const ReplyPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace pellix::app::XEmbedTray
