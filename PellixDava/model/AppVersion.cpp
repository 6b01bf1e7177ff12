#include "PellixDava/model/AppVersion.hpp"

namespace pellix::app::AppVersion {

// PELLIX_VERSION_TEXT and PELLIX_BUILD_TEXT come from the build, empty unless configured.
std::string text() {
    return textFor(PELLIX_VERSION_TEXT, PELLIX_BUILD_TEXT);
}

std::string textFor(std::string_view version, std::string_view build) {
    const std::string shortVersion = version.empty() ? "development" : std::string(version);
    const std::string number = build.empty() ? "0" : std::string(build);
    return "Version " + shortVersion + " (" + number + ")";
}

} // namespace pellix::app::AppVersion
