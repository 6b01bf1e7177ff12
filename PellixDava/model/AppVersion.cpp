#include "PellixDava/model/AppVersion.hpp"

#include "PellixDava/model/Texts.hpp"

namespace pellix::app::AppVersion {

// PELLIX_VERSION_TEXT and PELLIX_BUILD_TEXT come from the build, empty unless configured.
std::string text() {
    return textFor(PELLIX_VERSION_TEXT, PELLIX_BUILD_TEXT);
}

std::string textFor(std::string_view version, std::string_view build) {
    return Texts::version(version, build);
}

} // namespace pellix::app::AppVersion
