#pragma once

#include <filesystem>

namespace pellix::UserDirs {

// The user's home: $HOME when set and not empty, else the password database's entry.
// Read afresh at every call.
std::filesystem::path home();

// $XDG_CONFIG_HOME when set and not empty (a relative value taken against the current
// directory, the value otherwise unchanged), else ~/.config.
std::filesystem::path configHome();

// $XDG_STATE_HOME by the same rule, else ~/.local/state.
std::filesystem::path stateHome();

} // namespace pellix::UserDirs
