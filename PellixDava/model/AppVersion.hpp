#pragma once

#include <string>
#include <string_view>

// The version line of the menu.
namespace pellix::app::AppVersion {

// "Version 1.4 (212)" for this build.
std::string text();
// The same for a given version and build; "development" and "0" stand in for empty ones.
std::string textFor(std::string_view version, std::string_view build);

} // namespace pellix::app::AppVersion
