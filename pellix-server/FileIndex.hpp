#pragma once

#include "pellix-server/Database.hpp"

#include "PellixKit/base/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::server {

struct FileRecord {
    std::string id;
    std::string name;
    std::int64_t sizeBytes = 0;
    std::string mediaType;
    // The key that uploaded it; none for uploads without a key.
    std::optional<std::int64_t> keyId;
    Date createdAt;
    std::optional<Date> expiresAt;

    bool expired(Date now) const { return expiresAt && *expiresAt <= now; }
};

struct Usage {
    std::int64_t files = 0;
    std::int64_t bytes = 0;

    bool operator==(const Usage&) const = default;
};

// The metadata of every stored file. Expired rows stay until the sweeper removes them, but
// they count for nothing: not found, not in any usage.
class FileIndex {
  public:
    explicit FileIndex(Database& db);

    // Adds the files in one transaction, unless that would take the key past `quotaBytes`
    // (only checked when given); false then, and nothing is added.
    bool add(const std::vector<FileRecord>& files, std::optional<std::int64_t> quotaBytes,
             Date now);
    // The file, also when it has expired (callers decide what expiry means to them).
    std::optional<FileRecord> find(std::string_view id) const;
    bool remove(std::string_view id);
    Usage usage(std::int64_t keyId, Date now) const;
    std::vector<std::string> expired(Date now) const;
    // When the oldest row was made; none when there are no rows.
    std::optional<Date> oldestCreated() const;

  private:
    Usage usageLocked(std::int64_t keyId, Date now) const;

    Database& db_;
};

} // namespace pellix::server
