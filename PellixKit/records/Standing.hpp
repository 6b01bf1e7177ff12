#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace pellix {

// The account behind a key, as GET stats reports it.
struct Standing {
    std::optional<std::int64_t> files;
    std::optional<std::int64_t> bytes;
    std::int64_t quotaBytes = 0;
    std::int64_t maxFile = 0;
    std::optional<std::int64_t> maxFileAnonymous;
    std::optional<std::int64_t> retentionSeconds;

    static Standing fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const Standing&) const = default;
};

} // namespace pellix
