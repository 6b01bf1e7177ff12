#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace pellix {

// The size ceilings a service publishes for each plan.
struct PublicLimits {
    std::int64_t maxFileAnonymous = 0;
    std::int64_t maxFile = 0;
    std::int64_t maxFilePro = 0;

    static PublicLimits fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const PublicLimits&) const = default;
};

} // namespace pellix
