/*
 * Maps a stats answer to Standing and back. quota_bytes and max_file are required; the other four
 * may be absent or null.
 */
#include "PellixKit/records/Standing.hpp"

#include "PellixKit/records/JsonFields.hpp"

namespace pellix {

Standing Standing::fromJson(const nlohmann::json& json) {
    const JsonFields fields(json, {});
    return Standing{fields.optionalInteger("files"),
                    fields.optionalInteger("bytes"),
                    fields.integer("quota_bytes"),
                    fields.integer("max_file"),
                    fields.optionalInteger("max_file_anonymous"),
                    fields.optionalInteger("retention_seconds")};
}

nlohmann::json Standing::toJson() const {
    nlohmann::json json{{"quota_bytes", quotaBytes}, {"max_file", maxFile}};
    // Absent values are left out rather than written as null, so fromJson reads the result back
    // into an equal Standing.
    const auto put = [&json](const char* name, const std::optional<std::int64_t>& value) {
        if (value) {
            json[name] = *value;
        }
    };
    put("files", files);
    put("bytes", bytes);
    put("max_file_anonymous", maxFileAnonymous);
    put("retention_seconds", retentionSeconds);
    return json;
}

} // namespace pellix
