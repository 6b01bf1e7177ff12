#pragma once

#include <string>
#include <string_view>

namespace pellix::Ascii {

// `text` with A-Z as a-z and every other byte, UTF-8 included, as it is: protocol names and
// file extensions compare the same whatever the user's locale.
std::string lowered(std::string_view text);

// Whether `a` and `b` are the same text when A-Z and a-z count as equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// `text` without spaces, tabs, line breaks, vertical tabs and form feeds at either end.
std::string_view trimmed(std::string_view text);

} // namespace pellix::Ascii
