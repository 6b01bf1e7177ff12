#pragma once

namespace pellix::app::StatusNotifierHost {

// Whether a panel on the session bus shows StatusNotifierItems: the watcher is there and says
// a host has registered with it. False without a session bus.
bool registered();

} // namespace pellix::app::StatusNotifierHost
