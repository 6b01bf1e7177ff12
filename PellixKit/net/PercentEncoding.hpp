#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellix::PercentEncoding {

// Replaces every %XY by its byte; nothing when an escape is malformed. "+" stays "+".
std::optional<std::string> decode(std::string_view text);

} // namespace pellix::PercentEncoding
