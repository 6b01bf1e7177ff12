#include "pellix-server/ServiceState.hpp"

#include "pellix-server/HttpRefusal.hpp"

#include "PellixKit/records/Limits.hpp"
#include "PellixKit/net/Url.hpp"

#include <httplib.h>

namespace pellix::server {

namespace {

std::filesystem::path databaseIn(const std::filesystem::path& dataDir) {
    std::filesystem::create_directories(dataDir);
    return dataDir / "pellix.sqlite3";
}

} // namespace

ServiceState::ServiceState(ServerConfig settings, const Clock& clockToUse)
    : config(std::move(settings)), clock(clockToUse), db(databaseIn(config.dataDir)), keys(db),
      files(db), blobs(config.dataDir),
      anonymousUploads(clock, config.anonymousUploadsPerMinute, std::chrono::seconds{60}) {}

void ServiceState::setPublicUrl(std::string url) {
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    publicUrl_ = std::move(url);
}

std::string ServiceState::appPage() const {
    if (const auto url = Url::parse(publicUrl_)) {
        return Limits::appPage(*url);
    }
    return "/app";
}

std::optional<KeyRecord> ServiceState::keyOf(const httplib::Request& request) const {
    if (!request.has_header("Authorization")) {
        return std::nullopt;
    }
    const std::string value = request.get_header_value("Authorization");
    static constexpr std::string_view scheme = "Bearer ";
    if (value.size() <= scheme.size() || value.compare(0, scheme.size(), scheme) != 0) {
        throw HttpRefusal(401, "The Authorization header must read \"Bearer\" followed by "
                               "your key.");
    }
    auto key = keys.find(std::string_view(value).substr(scheme.size()));
    if (!key) {
        throw HttpRefusal(401, "That key is not one this instance knows. Check it, or get a "
                               "new one at " +
                                   appPage() + ".");
    }
    return key;
}

const Plan& ServiceState::planOf(const std::optional<KeyRecord>& key) const {
    return config.plan(key ? key->plan : PlanKind::anonymous);
}

PublicLimits ServiceState::limits() const {
    return PublicLimits{config.anonymous.maxFile, config.free.maxFile, config.pro.maxFile};
}

std::string retentionText(std::int64_t seconds) {
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (seconds % 86400 == 0 && seconds >= 2 * 86400) {
        return count(seconds / 86400, "day");
    }
    if (seconds % 3600 == 0) {
        return count(seconds / 3600, "hour");
    }
    if (seconds % 60 == 0) {
        return count(seconds / 60, "minute");
    }
    return count(seconds, "second");
}

} // namespace pellix::server
