#pragma once

#include "pellix-server/ServerConfig.hpp"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::server::CommandLine {

// The whole program: "serve", "key add|list|revoke", "--help". Returns the exit status.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// "serve" options into a configuration; throws std::invalid_argument with a message.
ServerConfig serveConfig(const std::vector<std::string>& options);

// "25MB", "1GB", "512KB", "1000": decimal units, as the sizes are shown.
std::optional<std::int64_t> parseSize(std::string_view text);

} // namespace pellix::server::CommandLine
