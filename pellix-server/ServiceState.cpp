/*
 * Builds the state every route shares and answers what routes ask of it: which key a request
 * carries, which plan applies, and what the public limits are. Members are initialized in
 * declaration order, so the data-directory lock is taken before the database opens, and the key
 * ring and file index are built on that open database. Before the database opens, databaseIn stops
 * startup when stored blobs exist without a database file. retentionText turns a number of seconds
 * into the wording shown to users.
 */
#include "pellix-server/ServiceState.hpp"

#include "pellix-server/HttpRefusal.hpp"

#include "PellixKit/net/Url.hpp"
#include "PellixKit/records/Limits.hpp"

#include <filesystem>
#include <stdexcept>

namespace pellix::server {

namespace {

// The database file, after making sure that a missing one does not go unnoticed: with
// stored files but no database nothing could be matched to them, and starting afresh would
// let them be swept away.
std::filesystem::path databaseIn(const std::filesystem::path& dataDir) {
    auto file = dataDir / "pellix.sqlite3";
    const auto blobs = dataDir / "blobs";
    std::error_code error;
    // If the emptiness check itself fails, the non-throwing is_empty yields false, so the
    // directory is treated as holding files and startup stops.
    if (!std::filesystem::exists(file) && std::filesystem::is_directory(blobs) &&
        !std::filesystem::is_empty(blobs, error)) {
        throw std::runtime_error(
            blobs.string() + " holds stored files but the database " + file.string() +
            " is missing, so nothing can be matched to them. Nothing was changed. Put the "
            "database back from a backup, or move " +
            blobs.string() + " aside to start empty.");
    }
    return file;
}

} // namespace

ServiceState::ServiceState(ServerConfig settings, const Clock& clockToUse)
    : config(std::move(settings)), clock(clockToUse), dataLock(config.dataDir),
      db(databaseIn(config.dataDir)), keys(db), files(db), blobs(config.dataDir),
      anonymousUploads(clock, config.anonymousUploadsPerMinute, std::chrono::seconds{60}) {}

void ServiceState::setPublicUrl(std::string url) {
    // The trailing slash lets a file id be appended directly; an empty URL becomes "/".
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    publicUrl_ = std::move(url);
}

std::string ServiceState::appPage() const {
    // When the public URL does not parse, the relative path "/app" is named instead.
    if (const auto url = Url::parse(publicUrl_)) {
        return Limits::appPage(*url);
    }
    return "/app";
}

std::optional<KeyRecord> ServiceState::keyOf(const HttpRequest& request) const {
    const auto header = request.header("Authorization");
    if (!header) {
        return std::nullopt;
    }
    const std::string& value = *header;
    static constexpr std::string_view scheme = "Bearer ";
    // The header must be longer than the scheme, so "Bearer " with nothing after it is refused as
    // well; the scheme match is case-sensitive.
    if (value.size() <= scheme.size() || value.compare(0, scheme.size(), scheme) != 0) {
        throw HttpRefusal(401, "The Authorization header must read \"Bearer\" followed by "
                               "your key.");
    }
    // Everything after the scheme, including any further spaces, goes to the key ring as the key.
    auto key = keys.find(std::string_view(value).substr(scheme.size()));
    if (!key) {
        throw HttpRefusal(401, "That key is not one this instance knows. Check it, or get a "
                               "new one at " +
                                   appPage() + ".");
    }
    return key;
}

const Plan& ServiceState::planOf(const std::optional<KeyRecord>& key) const {
    // No key means the anonymous plan.
    return config.plan(key ? key->plan : PlanKind::anonymous);
}

PublicLimits ServiceState::limits() const {
    return PublicLimits{config.anonymous.maxFile, config.free.maxFile, config.pro.maxFile};
}

std::string retentionText(std::int64_t seconds) {
    const auto count = [](std::int64_t n, const char* unit) {
        // The unit takes an "s" unless the count is exactly 1.
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    // Whole days are used only from two days up, so 86400 gives "24 hours" and 172800 gives "2
    // days"; 5400 is not a whole number of hours and gives "90 minutes".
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
