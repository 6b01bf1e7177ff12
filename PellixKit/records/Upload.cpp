#include "PellixKit/records/Upload.hpp"

#include "PellixKit/records/Expiry.hpp"
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/JsonFields.hpp"

#include <algorithm>
#include <cmath>

namespace pellix {

namespace {

// A retention beyond this counts as this long: far enough to mean "kept", near enough that
// the expiry stays a representable date.
constexpr double longestRetention = 100.0 * 365 * 86400;

} // namespace

Upload Upload::make(const StoredFile& file, Date at, std::optional<double> retention) {
    std::optional<Date> expiresAt = file.expiresAt;
    if (!expiresAt && retention && !std::isnan(*retention)) {
        const double seconds = std::clamp(*retention, -longestRetention, longestRetention);
        expiresAt =
            at + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    }
    return Upload{file.url, file.name, file.sizeBytes, expiresAt, at};
}

bool Upload::gone(Date now) const {
    return expiresAt && *expiresAt <= now;
}

std::optional<std::string> Upload::remaining(Date now) const {
    if (!expiresAt) {
        return std::nullopt;
    }
    // duration_cast cuts toward zero, so 0.9 s left is 0 and shows nothing.
    return Expiry::timeLeft(std::chrono::duration_cast<std::chrono::seconds>(*expiresAt - now));
}

Upload Upload::fromJson(const nlohmann::json& json, const std::string& where) {
    const JsonFields fields(json, where);
    return Upload{fields.url("url"), fields.text("name"), fields.integer("sizeBytes"),
                  fields.optionalDate("expiresAt"), fields.date("uploadedAt")};
}

nlohmann::json Upload::toJson() const {
    nlohmann::json json{{"url", url.text()},
                        {"name", name},
                        {"sizeBytes", sizeBytes},
                        {"uploadedAt", IsoDate::format(uploadedAt)}};
    if (expiresAt) {
        json["expiresAt"] = IsoDate::format(*expiresAt);
    }
    return json;
}

} // namespace pellix
