#pragma once

#include "PellixKit/base/Clock.hpp"
#include "pellix-server/BlobStore.hpp"
#include "pellix-server/DataDirLock.hpp"
#include "pellix-server/Database.hpp"
#include "pellix-server/FileIndex.hpp"
#include "pellix-server/HttpRequest.hpp"
#include "pellix-server/KeyRing.hpp"
#include "pellix-server/RateLimiter.hpp"
#include "pellix-server/ServerConfig.hpp"

#include "PellixKit/records/PublicLimits.hpp"

#include <atomic>
#include <optional>
#include <string>

namespace pellix::server {

// What every route shares: the settings, the stores and whether the service is stopping.
class ServiceState {
  public:
    ServiceState(ServerConfig config, const Clock& clock);

    const ServerConfig config;
    const Clock& clock;
    // Taken before anything in the data directory is read or changed.
    const DataDirLock dataLock;
    Database db;
    KeyRing keys;
    FileIndex files;
    BlobStore blobs;
    RateLimiter anonymousUploads;
    std::atomic<bool> stopping{false};

    // The base of every stored file's URL, ending in "/".
    const std::string& publicUrl() const { return publicUrl_; }
    void setPublicUrl(std::string url);
    // "host[:port]/app", the account page as the refusal sentences name it.
    std::string appPage() const;

    // The key of "Authorization: Bearer KEY"; nullopt when the header is absent. A header
    // of another form, an unknown or a revoked key throw HttpRefusal 401.
    std::optional<KeyRecord> keyOf(const HttpRequest& request) const;
    const Plan& planOf(const std::optional<KeyRecord>& key) const;
    PublicLimits limits() const;

  private:
    std::string publicUrl_;
};

// "24 hours", "30 days", "90 minutes".
std::string retentionText(std::int64_t seconds);

} // namespace pellix::server
