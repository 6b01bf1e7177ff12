/*
 * Turns a Range header into a ByteRange for a known file size. number and trimmed check and strip
 * the pieces, and of chooses whole, part or unsatisfiable.
 */
#include "pellix-server/ByteRange.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace pellix::server {

namespace {

// Only a plain non-negative decimal with nothing around it passes. from_chars accepts a leading
// minus, so "-5" parses to -5 and is then refused by value < 0.
std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

ByteRange ByteRange::of(std::string_view header, std::int64_t fileSize) {
    static constexpr std::string_view unit = "bytes=";
    header = trimmed(header);
    if (header.substr(0, unit.size()) != unit) {
        return {};
    }
    const std::string_view range = trimmed(header.substr(unit.size()));
    const auto dash = range.find('-');
    if (range.find(',') != std::string_view::npos || dash == std::string_view::npos) {
        return {};
    }
    const auto from = number(trimmed(range.substr(0, dash)));
    const std::string_view toText = trimmed(range.substr(dash + 1));
    const auto to = number(toText);
    if (!from) {
        // "-N": the last N bytes.
        if (!to || dash != 0) {
            return {};
        }
        if (*to == 0 || fileSize == 0) {
            return {Kind::unsatisfiable};
        }
        // Example: "bytes=-500" on a 1000-byte file gives 500..999, and "bytes=-2000" clamps to
        // 0..999.
        return {Kind::part, std::max<std::int64_t>(0, fileSize - *to), fileSize - 1};
    }
    if (!toText.empty() && (!to || *to < *from)) {
        return {};
    }
    if (*from >= fileSize) {
        return {Kind::unsatisfiable};
    }
    // With no end, the part runs to the last byte, and an end past it is clipped: "bytes=100-" or
    // "bytes=100-5000" on a 1000-byte file both give 100..999.
    return {Kind::part, *from, to ? std::min(*to, fileSize - 1) : fileSize - 1};
}

} // namespace pellix::server
