#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Whether `c` is a control character that can steer a terminal or break a line: C0 but tab,
// DEL, and C1.
bool isControl(std::int32_t c);

// `text` with U+FFFD in place of each control character (isControl) and each byte that
// is no part of well-formed UTF-8; everything else, tab included, as it is.
std::string withControlsReplaced(std::string_view text);

} // namespace pellix::Utf8
