#pragma once

#include "PellixDava/model/Chord.hpp"
#include "PellixDava/model/Log.hpp"

#include <functional>
#include <memory>

namespace pellix::app {

// The desktop's side of a global hot key: holds one chord system-wide for as long as it lives
// and calls `pressed` from the platform's event dispatch each time the chord is pressed. When
// the desktop refuses the chord it writes one line to the log (category "hotkey") and holds
// nothing.
class HotkeyBackend {
  public:
    virtual ~HotkeyBackend() = default;
};

// Makes the backend for the desktop the application runs on; nothing where there is none.
using HotkeyBackends = std::function<std::unique_ptr<HotkeyBackend>(
    const Chord& chord, std::function<void()> pressed, Log& log)>;

} // namespace pellix::app
