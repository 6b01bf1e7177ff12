#include "PellixDava/model/Hotkey.hpp"

namespace pellix::app {

Hotkey::Hotkey(std::uint32_t keyCode, std::uint32_t modifiers, Action action, HotkeyPorts ports) {
    const auto chord = chords::fromMacKey(keyCode, modifiers);
    if (!chord) {
        ports.log.write("hotkey", "No hot key: key code " + std::to_string(keyCode) +
                                      " is not a letter or digit key.");
        return;
    }
    // The scheduled job keeps the action alive: a press just before this hot key goes away
    // still runs it.
    auto shared = std::make_shared<const Action>(std::move(action));
    backend_ = ports.backends(
        *chord, [&queue = ports.queue, shared] { queue.post([shared] { (*shared)(); }); },
        ports.log);
}

} // namespace pellix::app
