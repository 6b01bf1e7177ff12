/*
 * Builds the sentences shown when a file is over a size ceiling. humanSize renders byte counts in
 * decimal units, and a shared tail names the ceiling and, by plan, where a larger one can be had.
 */
#include "PellixKit/records/Limits.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace pellix::Limits {

std::string humanSize(std::int64_t bytes) {
    static constexpr std::array<const char*, 4> units{"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Units stop at GB, so larger counts stay in GB. Dividing by 1000 gives decimal units: 1234
    // becomes 1.234 KB, printed as "1.2 KB".
    while (unit + 1 < units.size() && value >= 1000) {
        value /= 1000;
        ++unit;
    }
    char buffer[64];
    std::to_chars_result end{};
    // Whole values print without a fraction: 1000 bytes is "1 KB", not "1.0 KB".
    if (value == std::round(value)) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    } else {
        // to_chars rounds the exact binary value, as printf("%.1f") does, whatever the locale.
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    }
    return std::string(buffer, end.ptr) + " " + units[unit];
}

std::string appPage(const Url& host) {
    const std::string port = host.port();
    // The colon appears only when the URL has a port.
    return host.host() + (port.empty() ? "" : ":" + port) + "/app";
}

namespace {

// "CEILING a file" and what would raise the ceiling for the plan.
std::string ceilingAndTail(std::int64_t ceiling, Tier tier, std::string_view appPageAddress) {
    std::string text = humanSize(ceiling) + " a file";
    switch (tier) {
    case Tier::anonymous:
        text += " can be without a key. A free key raises that: ";
        text += appPageAddress;
        break;
    case Tier::free:
        text += " your plan takes. Pro takes larger files: ";
        text += appPageAddress;
        break;
    case Tier::paying:
        text += " your plan takes.";
        break;
    }
    return text;
}

} // namespace

std::string tooLarge(std::string_view name, std::int64_t bytes, std::int64_t ceiling, Tier tier,
                     std::string_view appPageAddress) {
    // For example, on the paying plan: "a.bin is 12 MB, over the 10 MB a file your plan takes."
    return std::string(name) + " is " + humanSize(bytes) + ", over the " +
           ceilingAndTail(ceiling, tier, appPageAddress);
}

std::string overCeiling(std::string_view name, std::int64_t ceiling, Tier tier,
                        std::string_view appPageAddress) {
    return std::string(name) + " is over the " + ceilingAndTail(ceiling, tier, appPageAddress);
}

} // namespace pellix::Limits
