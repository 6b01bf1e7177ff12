#pragma once

#include "PellixDava/platform/autostart/AutostartLoginItem.hpp"

#include <filesystem>

// Keeping the login entry with the application when a copy moves.
namespace pellix::app::AutostartFollow {

// When `entry` opens its copy at login, rewrites it to open `program` instead; an entry that
// is missing, switched off or another copy's stays as it is. False when it could not be
// rewritten.
bool follow(const AutostartLoginItem& entry, const std::filesystem::path& program);

} // namespace pellix::app::AutostartFollow
