/*
 * Parses a positive count with an m, h or d suffix into seconds, bounded to about a thousand
 * years.
 */
#include "pellix-server/Duration.hpp"

#include <cstdint>

namespace pellix::server::Duration {

std::optional<std::chrono::seconds> parse(std::string_view text) {
    // Needs at least one digit plus the unit; ten characters allow nine digits.
    if (text.size() < 2 || text.size() > 10) {
        return std::nullopt;
    }
    std::int64_t unit = 0;
    switch (text.back()) {
    case 'm':
        unit = 60;
        break;
    case 'h':
        unit = 3600;
        break;
    case 'd':
        unit = 86400;
        break;
    default:
        return std::nullopt;
    }
    std::int64_t count = 0;
    for (const char c : text.substr(0, text.size() - 1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        count = count * 10 + (c - '0');
    }
    // Nine digits at most, so this cannot overflow; the cap keeps dates representable.
    if (count == 0 || count * unit > std::int64_t{1000} * 366 * 86400) {
        return std::nullopt;
    }
    return std::chrono::seconds{count * unit};
}

} // namespace pellix::server::Duration
