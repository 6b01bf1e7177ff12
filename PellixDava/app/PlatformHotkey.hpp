#pragma once

#include "PellixDava/model/HotkeyBackend.hpp"

namespace pellix::app {

// The hot key's backend for the platform Qt runs on, chosen from its name: grabs on the X
// server under xcb, the desktop portal on the session bus under Wayland. Elsewhere there is
// none, which the log says once.
std::unique_ptr<HotkeyBackend> platformHotkey(const Chord& chord, std::function<void()> pressed,
                                              Log& log);

} // namespace pellix::app
