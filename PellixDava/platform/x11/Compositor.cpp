/*
 * Tells whether a compositing manager runs by asking Qt's X connection who owns the _NET_WM_CM_S
 * selection for the default screen. The screen number comes from DISPLAY. The name is turned into
 * an atom and its selection owner is read, and any missing connection or failed reply counts as no
 * compositor.
 */
#include "PellixDava/platform/x11/Compositor.hpp"

#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace pellix::app::x11 {

namespace {

// The screen number of DISPLAY (":0.1" is screen 1), which Qt uses as its default screen.
int screenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(u':');
    // The dot is searched only after the last colon, so "my.host:0" gives 0 while "my.host:10.2"
    // gives 2.
    const qsizetype dot = display.indexOf(u'.', colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

} // namespace

bool compositorRunning() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt's offscreen platform offers the X11 interface too, without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // No connection means not X11 or no display, and so no compositor.
    if (connection == nullptr) {
        return false;
    }
    // For screen 0 this is "_NET_WM_CM_S0".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr),
        &std::free);
    if (!atom) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    // A null reply means the request failed; XCB_NONE means no client owns the selection.
    return owner && owner->owner != XCB_NONE;
}

} // namespace pellix::app::x11
