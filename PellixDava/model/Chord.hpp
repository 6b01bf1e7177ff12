#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellix::app {

// A key chord as the desktops name it: one letter or digit key and the modifiers held with it.
// The hot key is given in the classic Mac encodings (virtual key codes; modifier bits Command
// 256, Shift 512, Option 2048, Control 4096); this is what each desktop backend grabs.
struct Chord {
    // Lower-case letter or digit: also its X keysym and its name in a portal trigger.
    char key = 0;
    bool super = false;
    bool shift = false;
    bool alt = false;
    bool control = false;

    bool operator==(const Chord&) const = default;
};

namespace chords {

// Command → Super, Shift → Shift, Option → Alt, Control → Control; other modifier bits are
// ignored. Nothing for a key code that is not a letter or digit key of the ANSI layout.
std::optional<Chord> fromMacKey(std::uint32_t keyCode, std::uint32_t modifiers);

// The trigger a global-shortcuts portal understands, as "LOGO+SHIFT+u".
std::string portalTrigger(const Chord& chord);

// For the log, as "Super+Shift+U".
std::string describe(const Chord& chord);

} // namespace chords

} // namespace pellix::app
