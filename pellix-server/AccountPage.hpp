#pragma once

#include "pellix-server/ServerConfig.hpp"

#include <string>

namespace pellix::server::AccountPage {

// The page at /app: the plans with this instance's limits, and how to get a key.
std::string html(const ServerConfig& config, const std::string& publicUrl);

} // namespace pellix::server::AccountPage
