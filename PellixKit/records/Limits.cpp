#include "PellixKit/records/Limits.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace pellix::Limits {

std::string humanSize(std::int64_t bytes) {
    static constexpr std::array<const char*, 4> units{"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (unit + 1 < units.size() && value >= 1000) {
        value /= 1000;
        ++unit;
    }
    char buffer[64];
    std::to_chars_result end{};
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
    return host.host() + (port.empty() ? "" : ":" + port) + "/app";
}

std::string tooLarge(std::string_view name, std::int64_t bytes, std::int64_t ceiling, Tier tier,
                     std::string_view appPageAddress) {
    std::string sentence(name);
    sentence += " is " + humanSize(bytes) + ", over the " + humanSize(ceiling) + " a file";
    switch (tier) {
    case Tier::anonymous:
        sentence += " can be without a key. A free key raises that: ";
        sentence += appPageAddress;
        break;
    case Tier::free:
        sentence += " your plan takes. Pro takes larger files: ";
        sentence += appPageAddress;
        break;
    case Tier::paying:
        sentence += " your plan takes.";
        break;
    }
    return sentence;
}

} // namespace pellix::Limits
