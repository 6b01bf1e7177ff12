#pragma once

namespace pellix::app::XEmbedTray {

// Whether an X11 system tray (the XEmbed kind) manages the application's screen. False when
// the application does not run on X11.
bool managerPresent();

} // namespace pellix::app::XEmbedTray
