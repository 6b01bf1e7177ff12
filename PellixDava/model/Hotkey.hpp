#pragma once

#include "PellixDava/model/HotkeyBackend.hpp"
#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/MainQueue.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace pellix::app {

struct HotkeyPorts {
    MainQueue& queue;
    Log& log;
    HotkeyBackends backends;
};

// One system-wide keyboard shortcut, registered when made and released when destroyed. Each
// press schedules the action on the main queue; it never runs inside the desktop's event
// dispatch. A chord the desktop refuses leaves one log line and a hot key that does nothing.
class Hotkey {
  public:
    using Action = std::function<void()>;

    // Key code and modifier mask in the classic Mac encodings (see Chord).
    Hotkey(std::uint32_t keyCode, std::uint32_t modifiers, Action action, HotkeyPorts ports);
    Hotkey(const Hotkey&) = delete;
    Hotkey& operator=(const Hotkey&) = delete;

  private:
    std::unique_ptr<HotkeyBackend> backend_;
};

} // namespace pellix::app
