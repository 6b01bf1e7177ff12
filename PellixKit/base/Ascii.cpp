/*
 * Case folding, comparison and trimming on ASCII only, so results do not depend on the locale.
 */
#include "PellixKit/base/Ascii.hpp"

#include <algorithm>

namespace pellix::Ascii {

namespace {

char lower(char c) {
    // Bytes outside A-Z, including every UTF-8 byte, pass through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Texts of different lengths compare unequal.
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) {
        return {};
    }
    // Once a non-space exists, find_last_not_of finds one too, so the length is at least 1.
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

} // namespace pellix::Ascii
