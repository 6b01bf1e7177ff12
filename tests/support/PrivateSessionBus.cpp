/*
 * Starts a session bus daemon in the foreground, with only a bare PATH, and keeps its first output
 * line as the bus address.
 */
#include "tests/support/PrivateSessionBus.hpp"

namespace pellix::testing {

PrivateSessionBus::PrivateSessionBus(const std::filesystem::path& daemon)
    : daemon_(std::make_unique<ToolProcess>(
          daemon, std::vector<std::string>{"--session", "--nofork", "--print-address"},
          std::vector<std::string>{"PATH=/usr/bin:/bin"})) {
    // If no line comes within ten seconds, address_ stays empty.
    if (const auto line = daemon_->line(std::chrono::seconds(10))) {
        address_ = *line;
    }
}

} // namespace pellix::testing
