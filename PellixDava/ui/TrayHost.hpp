#pragma once

namespace pellix::app::TrayHost {

// Whether the desktop has a panel that can show the tray item now: a StatusNotifierItem host
// on the session bus, or on X11 an XEmbed system tray.
//
// Asked in place of QSystemTrayIcon::isSystemTrayAvailable(), which settles the D-Bus answer
// once per process: asked before the panel is up, it would never use the panel that comes
// later. So no QSystemTrayIcon is made, and Qt is not asked, until this says yes.
bool available();

} // namespace pellix::app::TrayHost
