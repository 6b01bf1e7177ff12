#pragma once

#include "MenuOutline.hpp"

#include "PellixKit/records/Upload.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

// The states the menu tests set up, and the menu each should show, as MenuOutline lines.
namespace MenuScenario {

// An entry of the history at the rig's server, with `left` to live from the rig's clock.
Upload upload(const ModelRig& rig, const std::string& name, const std::string& path,
              std::optional<std::chrono::seconds> left);
// Three entries, newest first: two with time left, one without an expiry.
std::vector<Upload> threeUploads(const ModelRig& rig);
// The rig's store holding threeUploads(), a key, and the login item enabled.
void storeThreeUploadsWithAKey(ModelRig& rig);

inline const std::string uploadEntry = "Upload clipboard  <Meta+Shift+U>";

MenuOutline joined(std::initializer_list<MenuOutline> parts);
// Everything below the recent uploads: the separator down to "Quit Pellix Dava".
MenuOutline ending(bool loginOn, bool canUpdate = false);
// One upload's submenu; `left` is its time-left text, empty for none.
MenuOutline submenu(const std::string& name, const std::string& left, bool withDelete);
// The submenus of threeUploads().
MenuOutline threeSubmenus(bool withDelete);

} // namespace MenuScenario

} // namespace pellix::testing
