#pragma once

#include "MenuOutline.hpp"

#include <initializer_list>
#include <string>

namespace pellix::testing {

// Pieces of the application's menu as MenuOutline lines, for the states the tests set up.
namespace ExpectedMenu {

inline const std::string uploadEntry = "Upload clipboard  <Meta+Shift+U>";

MenuOutline joined(std::initializer_list<MenuOutline> parts);
// Everything below the recent uploads: the separator down to "Quit Pellix Dava".
MenuOutline ending(bool loginOn, bool canUpdate = false);
// One upload's submenu; `left` is its time-left text, empty for none.
MenuOutline submenu(const std::string& name, const std::string& left, bool withDelete);
// The submenus of MenuRig::threeUploads().
MenuOutline threeSubmenus(bool withDelete);

} // namespace ExpectedMenu

} // namespace pellix::testing
