/*
 * Builds the few tray texts that depend on a count, a percentage or the build's version values.
 */
#include "PellixDava/model/Texts.hpp"

namespace pellix::app::Texts {

std::string linksCopied(std::size_t count) {
    return count == 1 ? std::string("Link copied.") : std::to_string(count) + " links copied.";
}

std::string badge(int percent) {
    // From 100 on, the badge drops the number, as uploading() switches to Finishing at the same
    // point.
    return percent <= 99 ? std::to_string(percent) + "%" : "\u2026";
}

std::string uploading(int percent) {
    return percent <= 99 ? "Uploading " + std::to_string(percent) + "%" : "Finishing\u2026";
}

std::string version(std::string_view shortVersion, std::string_view build) {
    return "Version " + std::string(shortVersion.empty() ? "development" : shortVersion) + " (" +
           std::string(build.empty() ? "0" : build) + ")";
}

} // namespace pellix::app::Texts
