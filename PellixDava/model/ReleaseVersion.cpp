/*
 * Parses dotted version numbers plus an optional single build number and orders them part by part.
 * numbers() turns text into integers and throws an UpdateError naming what was parsed on any bad
 * part.
 */
#include "PellixDava/model/ReleaseVersion.hpp"

#include "PellixDava/model/UpdateError.hpp"

#include <algorithm>
#include <charconv>

namespace pellix::app {

namespace {

std::vector<unsigned long long> numbers(std::string_view text, std::string_view what) {
    std::vector<unsigned long long> parts;
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        // find gives npos after the last dot; min turns that into text.size(), so the last part
        // ends with text.
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // Rejects empty parts as in "1..2" or "1.", signs, letters, and values too large for
        // unsigned long long.
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
            throw UpdateError("The " + std::string(what) + " \"" + std::string(text) +
                              "\" is not made of dotted numbers.");
        }
        parts.push_back(value);
        if (dot == text.size()) {
            return parts;
        }
        start = dot + 1;
    }
}

} // namespace

ReleaseVersion ReleaseVersion::parse(std::string_view version, std::string_view build,
                                     std::string_view what) {
    ReleaseVersion parsed;
    parsed.numbers_ = numbers(version, what);
    const auto buildNumbers = numbers(build, std::string(what) + "'s build");
    // A build like "3.1" gives two numbers and is refused; an empty build counts as 0.
    if (buildNumbers.size() > 1) {
        throw UpdateError("The " + std::string(what) + "'s build \"" + std::string(build) +
                          "\" is not a whole number.");
    }
    parsed.build_ = buildNumbers.empty() ? 0 : buildNumbers.front();
    return parsed;
}

std::strong_ordering ReleaseVersion::operator<=>(const ReleaseVersion& other) const {
    const std::size_t length = std::max(numbers_.size(), other.numbers_.size());
    for (std::size_t i = 0; i < length; ++i) {
        // The shorter list is padded with zeros, so 1.4 and 1.4.0 tie and the builds decide.
        const auto mine = i < numbers_.size() ? numbers_[i] : 0;
        const auto theirs = i < other.numbers_.size() ? other.numbers_[i] : 0;
        if (mine != theirs) {
            return mine <=> theirs;
        }
    }
    return build_ <=> other.build_;
}

} // namespace pellix::app
