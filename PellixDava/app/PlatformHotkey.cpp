/*
 * Picks the global hot key backend from Qt's platform name, returning null and writing one log
 * line when neither X11 nor Wayland applies.
 */
#include "PellixDava/app/PlatformHotkey.hpp"

#include "PellixDava/platform/portal/PortalHotkey.hpp"
#include "PellixDava/platform/x11/X11Hotkey.hpp"

#include <QGuiApplication>

namespace pellix::app {

std::unique_ptr<HotkeyBackend> platformHotkey(const Chord& chord, std::function<void()> pressed,
                                              Log& log) {
    const QString platform = QGuiApplication::platformName();
    // The xcb name alone is not enough: X11Hotkey::onX11() must also agree, or the log line
    // follows.
    if (platform == u"xcb" && X11Hotkey::onX11()) {
        return std::make_unique<X11Hotkey>(chord, std::move(pressed), log);
    }
    if (platform.startsWith(u"wayland")) {
        return std::make_unique<PortalHotkey>(QDBusConnection::sessionBus(), chord,
                                              std::move(pressed), log);
    }
    log.write("hotkey", "No global hot key on the platform " + platform.toStdString() + ".");
    return nullptr;
}

} // namespace pellix::app
