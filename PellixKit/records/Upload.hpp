#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/records/StoredFile.hpp"
#include "PellixKit/net/Url.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pellix {

// One entry of the local upload history.
struct Upload {
    Url url;
    std::string name;
    std::int64_t sizeBytes = 0;
    std::optional<Date> expiresAt;
    Date uploadedAt;

    // The stored file's own expiry, else `at` plus `retention` seconds when given, else none.
    static Upload make(const StoredFile& file, Date at, std::optional<double> retention);

    const Url& id() const { return url; }
    // True when the expiry is present and at or before `now`.
    bool gone(Date now = std::chrono::system_clock::now()) const;
    // The time left as 5m, 3h or 2d; nothing when there is no expiry or under a second is left.
    std::optional<std::string> remaining(Date now = std::chrono::system_clock::now()) const;

    // Camel-case members; dates in UTC with whole seconds and "Z"; expiresAt left out when absent.
    static Upload fromJson(const nlohmann::json& json, const std::string& where = {});
    nlohmann::json toJson() const;

    bool operator==(const Upload&) const = default;
};

} // namespace pellix
