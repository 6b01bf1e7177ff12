#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellix::Utf8 {

// The code point of the well-formed sequence at `at`, setting `length` to its byte count;
// -1 for a malformed, overlong or surrogate sequence or one cut off by the end.
std::int32_t decode(std::string_view text, std::size_t at, std::size_t& length);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool valid(std::string_view text);

// `text` (valid UTF-8) without the Unicode white space and line breaks at either end: tab,
// line feed, carriage return, space, no-break space, the line and paragraph separators and
// the rest of the White_Space set. Nothing inside is touched.
std::string_view trimmed(std::string_view text);

} // namespace pellix::Utf8
