#pragma once

#include "pellix-server/Database.hpp"
#include "pellix-server/Plan.hpp"

#include "PellixKit/base/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::server {

struct KeyRecord {
    std::int64_t id = 0;
    PlanKind plan = PlanKind::free;
    Date createdAt;
    // The first characters of the key's hash, enough to tell keys apart in a listing.
    std::string fingerprint;
    bool revoked = false;
};

// The API keys this instance knows. Only SHA-256 hashes are stored; a presented key is
// hashed and compared against every live hash in constant time.
class KeyRing {
  public:
    explicit KeyRing(Database& db);

    // Makes, stores and returns a new key: "plx_" and 32 base62 characters.
    std::string add(PlanKind plan, Date now);
    std::optional<KeyRecord> find(std::string_view key) const;
    std::vector<KeyRecord> list() const;
    // Revokes by number (as `list` shows it) or by the key itself; false when none matched.
    bool revoke(std::string_view idOrKey, Date now);

    static std::string hash(std::string_view key);

  private:
    Database& db_;
};

} // namespace pellix::server
