#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How long a stored file lives, written as a whole number and a unit letter: "30m", "12h",
// "7d". The service reads what uploads and its own options ask for; the history writes the
// time an entry has left.
namespace pellix::Expiry {

// A positive whole number of at most nine digits and one of m, h, d, nothing around them.
// Anything else, zero and lengths beyond about a thousand years give nullopt.
std::optional<std::chrono::seconds> parse(std::string_view text);

// The time left, rounded up: minutes up to 60m, hours below two days (up to 48h), days
// beyond. Nothing when less than a second is left.
std::optional<std::string> timeLeft(std::chrono::seconds left);

} // namespace pellix::Expiry
