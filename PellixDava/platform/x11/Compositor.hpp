#pragma once

namespace pellix::app::x11 {

// Whether a compositing manager runs on the X display the application uses (it owns the
// _NET_WM_CM_Sn selection). False on any other platform.
bool compositorRunning();

} // namespace pellix::app::x11
