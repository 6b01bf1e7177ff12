#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellix::server {

enum class PlanKind { anonymous, free, pro };

// What one plan allows. A retention of 0 keeps files until they are deleted; a quota of 0
// means none (uploads without a key belong to nobody, so there is nothing to count).
struct Plan {
    std::int64_t maxFile = 0;
    std::int64_t retentionSeconds = 0;
    std::int64_t quotaBytes = 0;
};

std::string_view planName(PlanKind kind);
std::optional<PlanKind> planNamed(std::string_view name);

} // namespace pellix::server
