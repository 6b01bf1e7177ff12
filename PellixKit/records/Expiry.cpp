#include "PellixKit/records/Expiry.hpp"

#include <array>
#include <cstdint>

namespace pellix::Expiry {

namespace {

struct Unit {
    char letter;
    std::int64_t seconds;
};

constexpr Unit minute{'m', 60};
constexpr Unit hour{'h', 3600};
constexpr Unit day{'d', 86400};
constexpr std::array<Unit, 3> units{minute, hour, day};

// Nine digits cannot overflow any unit; the cap keeps the dates they lead to representable.
constexpr std::size_t maxDigits = 9;
constexpr std::int64_t longest = std::int64_t{1000} * 366 * day.seconds;

// Below an hour in minutes; hours stay in use up to two days, so a day and a half reads 36h.
constexpr std::int64_t hoursFrom = hour.seconds;
constexpr std::int64_t daysFrom = 2 * day.seconds;

std::string written(std::int64_t seconds, const Unit& unit) {
    const std::int64_t count = seconds / unit.seconds + (seconds % unit.seconds != 0 ? 1 : 0);
    return std::to_string(count) + unit.letter;
}

} // namespace

std::optional<std::chrono::seconds> parse(std::string_view text) {
    if (text.size() < 2 || text.size() > maxDigits + 1) {
        return std::nullopt;
    }
    const Unit* unit = nullptr;
    for (const Unit& candidate : units) {
        if (candidate.letter == text.back()) {
            unit = &candidate;
        }
    }
    if (unit == nullptr) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    for (const char c : text.substr(0, text.size() - 1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        count = count * 10 + (c - '0');
    }
    if (count == 0 || count * unit->seconds > longest) {
        return std::nullopt;
    }
    return std::chrono::seconds{count * unit->seconds};
}

std::optional<std::string> timeLeft(std::chrono::seconds left) {
    const std::int64_t s = left.count();
    if (s < 1) {
        return std::nullopt;
    }
    if (s < hoursFrom) {
        return written(s, minute);
    }
    if (s < daysFrom) {
        return written(s, hour);
    }
    return written(s, day);
}

} // namespace pellix::Expiry
