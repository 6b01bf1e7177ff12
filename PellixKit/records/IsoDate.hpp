#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pellix::IsoDate {

// Reads YYYY-MM-DDTHH:MM:SS followed by "Z" or a signed HH:MM offset; nothing else
// (no fraction, no lower-case letters, no missing zone).
std::optional<Date> parse(std::string_view text);

// Writes the moment in UTC with whole seconds and "Z"; the fraction is cut off.
std::string format(Date date);

} // namespace pellix::IsoDate
