/*
 * Maps an upload answer's snake-case members to StoredFile and back; only expires_at is optional.
 */
#include "PellixKit/records/StoredFile.hpp"

#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/JsonFields.hpp"

namespace pellix {

StoredFile StoredFile::fromJson(const nlohmann::json& json, const std::string& where) {
    const JsonFields fields(json, where);
    return StoredFile{fields.url("url"), fields.text("name"), fields.integer("size_bytes"),
                      fields.optionalDate("expires_at")};
}

nlohmann::json StoredFile::toJson() const {
    nlohmann::json json{{"url", url.text()}, {"name", name}, {"size_bytes", sizeBytes}};
    if (expiresAt) {
        // format drops any fraction of a second, so an expiry that has one does not come back
        // equal.
        json["expires_at"] = IsoDate::format(*expiresAt);
    }
    return json;
}

} // namespace pellix
