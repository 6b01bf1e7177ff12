#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellix::server::FileNames {

// The part's file name reduced to something safe to store and show: the last path
// component (after "/" or "\"), without control or bidirectional-override characters,
// invalid UTF-8 bytes replaced by "_", trimmed of surrounding spaces, at most 255 bytes.
// nullopt when nothing usable is left ("", "..", "../", only control characters).
std::optional<std::string> safeBaseName(std::string_view raw);

// A Content-Disposition value that makes browsers download instead of display.
std::string attachment(std::string_view name);

} // namespace pellix::server::FileNames
