/*
 * Converts between ISO 8601 timestamp text and Date. parse checks a fixed-width layout character
 * by character, validates the calendar date and clock fields, applies the zone offset to reach UTC
 * and rejects moments Date cannot hold. format goes back to UTC text with whole seconds and "Z".
 */
#include "PellixKit/records/IsoDate.hpp"

#include <charconv>
#include <cstdio>

namespace pellix::IsoDate {

namespace {

// Reads exactly `count` ASCII digits starting at `at` as a decimal number. On a short text or any
// other character it returns false and leaves `out` untouched.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<Date> parse(std::string_view text) {
    using namespace std::chrono;
    // 2025-01-31T14:25:30Z or 2025-01-31T14:25:30+01:00
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Twenty characters is the shortest valid form (the one ending in "Z"), so every fixed index
    // checked here and the substr(19) below stay in range.
    if (text.size() < 20 || !digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) ||
        text[7] != '-' || !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) ||
        text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // ok() rejects month 0 or 13 and days such as February 30. A leap second written as 60 is
    // refused too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    seconds offset{0};
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offset = seconds{0};
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh = 0, om = 0;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = hours{oh} + minutes{om};
        if (zone[0] == '-') {
            offset = -offset;
        }
    } else {
        return std::nullopt;
    }
    // Subtracting the offset turns local time into UTC: 14:25:30+01:00 becomes 13:25:30Z.
    const sys_seconds moment = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - offset;
    // Date counts nanoseconds in 64 bits: about the years 1678 to 2262.
    constexpr auto limit = duration_cast<seconds>(Date::duration::max()) - seconds{1};
    if (moment.time_since_epoch() > limit || moment.time_since_epoch() < -limit) {
        return std::nullopt;
    }
    return Date{moment};
}

std::string format(Date date) {
    using namespace std::chrono;
    // floor rounds toward the past, so for moments before 1970 the day is the earlier one and the
    // time of day stays between 00:00:00 and 23:59:59.
    const sys_seconds whole = floor<seconds>(date);
    const sys_days day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{whole - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(time.hours().count()),
                  long(time.minutes().count()), long(time.seconds().count()));
    return buffer;
}

} // namespace pellix::IsoDate
