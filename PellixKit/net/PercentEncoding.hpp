#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellix::PercentEncoding {

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex digits): safe in a URL path
// segment and in an RFC 5987 value.
std::string encode(std::string_view text);

// Replaces every %XY by its byte; nothing when an escape is malformed. "+" stays "+".
std::optional<std::string> decode(std::string_view text);

} // namespace pellix::PercentEncoding
