/*
 * Yes when either a StatusNotifierItem host or an XEmbed tray manager is present.
 */
#include "PellixDava/ui/TrayHost.hpp"

#include "PellixDava/platform/dbus/StatusNotifierHost.hpp"
#include "PellixDava/platform/x11/XEmbedTray.hpp"

namespace pellix::app::TrayHost {

bool available() {
    return StatusNotifierHost::registered() || XEmbedTray::managerPresent();
}

} // namespace pellix::app::TrayHost
