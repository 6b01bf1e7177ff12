#pragma once

#include "PellixKit/net/Url.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pellix::Limits {

enum class Tier { anonymous, free, paying };

// "NAME is SIZE, over the CEILING a file ..." with a tail chosen by the plan. The anonymous
// and free tails end with `appPage` (host name, port when there is one, then "/app").
std::string tooLarge(std::string_view name, std::int64_t bytes, std::int64_t ceiling, Tier tier,
                     std::string_view appPage);
// The same for something whose size is not known yet, refused as soon as it passes the
// ceiling: "NAME is over the CEILING a file ..." with the same tails.
std::string overCeiling(std::string_view name, std::int64_t ceiling, Tier tier,
                        std::string_view appPage);

// Decimal units B, KB, MB, GB: "0 B", "1 KB", "1.2 KB", "2000 GB".
std::string humanSize(std::int64_t bytes);

// "host[:port]/app" for a service base URL.
std::string appPage(const Url& host);

} // namespace pellix::Limits
