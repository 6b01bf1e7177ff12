/*
 * Stores API keys in the keys table as lowercase hex SHA-256 hashes, never the keys themselves.
 * add makes a random key and stores its hash, find hashes a presented key and scans every
 * unrevoked row, list returns every row, and revoke marks one row by id or by key. Each method
 * holds db_.lock() across its statements and row reads.
 */
#include "pellix-server/KeyRing.hpp"

#include "pellix-server/RandomText.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <charconv>

namespace pellix::server {

namespace {

std::int64_t seconds(Date date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
}

// Reads a row in the column order id, plan, created_at, hash, revoked_at, which both SELECTs below
// use. A plan name planNamed does not know becomes free, and any revoked_at value marks the key
// revoked.
KeyRecord record(const Statement& row) {
    KeyRecord key;
    key.id = row.integer(0);
    key.plan = planNamed(row.text(1)).value_or(PlanKind::free);
    key.createdAt = Date{std::chrono::seconds{row.integer(2)}};
    key.fingerprint = row.text(3).substr(0, 12);
    key.revoked = row.optionalInteger(4).has_value();
    return key;
}

} // namespace

KeyRing::KeyRing(Database& db) : db_(db) {
    const auto lock = db_.lock();
    db_.exec("CREATE TABLE IF NOT EXISTS keys ("
             " id INTEGER PRIMARY KEY,"
             " hash TEXT NOT NULL UNIQUE,"
             " plan TEXT NOT NULL,"
             " created_at INTEGER NOT NULL,"
             " revoked_at INTEGER)");
}

// Each digest byte gives two hex characters, high nibble first, so 0xA7 becomes "a7" and the
// result is always 64 characters.
std::string KeyRing::hash(std::string_view key) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest.data());
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// The plain key exists only in the return value; the table gets its hash, the plan's name and the
// time in whole seconds since the epoch.
std::string KeyRing::add(PlanKind plan, Date now) {
    std::string key = "plx_" + RandomText::base62(32);
    const auto lock = db_.lock();
    db_.prepare("INSERT INTO keys (hash, plan, created_at) VALUES (?, ?, ?)")
        .bind(1, hash(key))
        .bind(2, planName(plan))
        .bind(3, seconds(now))
        .run();
    return key;
}

std::optional<KeyRecord> KeyRing::find(std::string_view key) const {
    // Hashed before taking the lock, so the lock covers only the query.
    const std::string wanted = hash(key);
    const auto lock = db_.lock();
    auto rows = db_.prepare(
        "SELECT id, plan, created_at, hash, revoked_at FROM keys WHERE revoked_at IS NULL");
    std::optional<KeyRecord> found;
    // Every live hash is compared in full, so the time taken tells nothing about which
    // key came close.
    while (rows.step()) {
        const std::string candidate = rows.text(3);
        if (candidate.size() == wanted.size() &&
            CRYPTO_memcmp(candidate.data(), wanted.data(), wanted.size()) == 0) {
            found = record(rows);
        }
    }
    return found;
}

std::vector<KeyRecord> KeyRing::list() const {
    const auto lock = db_.lock();
    auto rows = db_.prepare("SELECT id, plan, created_at, hash, revoked_at FROM keys ORDER BY id");
    std::vector<KeyRecord> keys;
    while (rows.step()) {
        keys.push_back(record(rows));
    }
    return keys;
}

bool KeyRing::revoke(std::string_view idOrKey, Date now) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(idOrKey.data(), idOrKey.data() + idOrKey.size(), id);
    // Text counts as an id only when it parses whole as an integer: "12" is id 12, while "12a" or
    // a "plx_" key is hashed and matched by hash.
    const bool byNumber = error == std::errc{} && end == idOrKey.data() + idOrKey.size();
    const auto lock = db_.lock();
    auto statement = byNumber ? db_.prepare("UPDATE keys SET revoked_at = ? WHERE id = ? AND "
                                            "revoked_at IS NULL")
                              : db_.prepare("UPDATE keys SET revoked_at = ? WHERE hash = ? AND "
                                            "revoked_at IS NULL");
    statement.bind(1, seconds(now));
    if (byNumber) {
        statement.bind(2, id);
    } else {
        statement.bind(2, hash(idOrKey));
    }
    statement.run();
    // Read under the same lock, so it counts this UPDATE's rows. A key already revoked fails the
    // revoked_at IS NULL test, so revoking it again returns false.
    return db_.changes() > 0;
}

} // namespace pellix::server
