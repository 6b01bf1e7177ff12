#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace pellix::server::Duration {

// "30m", "12h", "7d": a positive whole number and one of m, h, d. Anything else, zero and
// numbers too large to mean anything (beyond about a thousand years) give nullopt.
std::optional<std::chrono::seconds> parse(std::string_view text);

} // namespace pellix::server::Duration
