#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/net/Url.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace pellix {

// One file the service stored, as it answered an upload.
struct StoredFile {
    Url url;
    std::string name;
    std::int64_t sizeBytes = 0;
    std::optional<Date> expiresAt;

    // Throws RecordError naming the member and `where` (e.g. "files[1]").
    static StoredFile fromJson(const nlohmann::json& json, const std::string& where = {});
    nlohmann::json toJson() const;

    bool operator==(const StoredFile&) const = default;
};

} // namespace pellix
