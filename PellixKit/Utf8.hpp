#pragma once

#include <string_view>

namespace pellix::Utf8 {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool valid(std::string_view text);

// `text` (valid UTF-8) without the Unicode white space and line breaks at either end: tab,
// line feed, carriage return, space, no-break space, the line and paragraph separators and
// the rest of the White_Space set. Nothing inside is touched.
std::string_view trimmed(std::string_view text);

} // namespace pellix::Utf8
