#pragma once

#include <string>
#include <vector>

namespace pellix::app {

// The application's identifier: the D-Bus name, the desktop file id and the log's subsystem.
inline constexpr const char* bundleIdentifier = "app.pellix.PellixDava";

// The two upload notifications. uploadFiles carries a FileUrls object; uploadClipboard none.
inline const std::string uploadFiles = std::string(bundleIdentifier) + ".uploadFiles";
inline const std::string uploadClipboard = std::string(bundleIdentifier) + ".uploadClipboard";

// file:// URLs (or other URLs, which the model skips as unreadable), in the order given.
using FileUrls = std::vector<std::string>;

} // namespace pellix::app
