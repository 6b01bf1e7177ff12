#include "pellix-server/FileIndex.hpp"

namespace pellix::server {

namespace {

std::int64_t seconds(Date date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
}

Date date(std::int64_t seconds) {
    return Date{std::chrono::seconds{seconds}};
}

} // namespace

FileIndex::FileIndex(Database& db) : db_(db) {
    const auto lock = db_.lock();
    db_.exec("CREATE TABLE IF NOT EXISTS files ("
             " id TEXT PRIMARY KEY,"
             " name TEXT NOT NULL,"
             " size_bytes INTEGER NOT NULL,"
             " media_type TEXT NOT NULL,"
             " key_id INTEGER REFERENCES keys(id),"
             " created_at INTEGER NOT NULL,"
             " expires_at INTEGER)");
    db_.exec("CREATE INDEX IF NOT EXISTS files_by_key ON files(key_id)");
    db_.exec("CREATE INDEX IF NOT EXISTS files_by_expiry ON files(expires_at)");
}

bool FileIndex::add(const std::vector<FileRecord>& files, std::optional<std::int64_t> quotaBytes,
                    Date now) {
    const auto lock = db_.lock();
    return db_.transaction([&] {
        if (quotaBytes && !files.empty() && files.front().keyId) {
            std::int64_t adding = 0;
            for (const auto& file : files) {
                adding += file.sizeBytes;
            }
            if (usageLocked(*files.front().keyId, now).bytes + adding > *quotaBytes) {
                return false;
            }
        }
        for (const auto& file : files) {
            db_.prepare("INSERT INTO files (id, name, size_bytes, media_type, key_id, "
                        "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bind(1, file.id)
                .bind(2, file.name)
                .bind(3, file.sizeBytes)
                .bind(4, file.mediaType)
                .bind(5, file.keyId)
                .bind(6, seconds(file.createdAt))
                .bind(7, file.expiresAt ? std::optional(seconds(*file.expiresAt)) : std::nullopt)
                .run();
        }
        return true;
    });
}

std::optional<FileRecord> FileIndex::find(std::string_view id) const {
    const auto lock = db_.lock();
    auto row = db_.prepare("SELECT id, name, size_bytes, media_type, key_id, created_at, "
                           "expires_at FROM files WHERE id = ?");
    row.bind(1, id);
    if (!row.step()) {
        return std::nullopt;
    }
    FileRecord file;
    file.id = row.text(0);
    file.name = row.text(1);
    file.sizeBytes = row.integer(2);
    file.mediaType = row.text(3);
    file.keyId = row.optionalInteger(4);
    file.createdAt = date(row.integer(5));
    if (const auto expires = row.optionalInteger(6)) {
        file.expiresAt = date(*expires);
    }
    return file;
}

bool FileIndex::remove(std::string_view id) {
    const auto lock = db_.lock();
    db_.prepare("DELETE FROM files WHERE id = ?").bind(1, id).run();
    return db_.changes() > 0;
}

Usage FileIndex::usage(std::int64_t keyId, Date now) const {
    const auto lock = db_.lock();
    return usageLocked(keyId, now);
}

Usage FileIndex::usageLocked(std::int64_t keyId, Date now) const {
    auto row =
        db_.prepare("SELECT COUNT(*), COALESCE(SUM(size_bytes), 0) FROM files WHERE key_id = ? AND "
                    "(expires_at IS NULL OR expires_at > ?)");
    row.bind(1, keyId).bind(2, seconds(now));
    row.step();
    return Usage{row.integer(0), row.integer(1)};
}

std::vector<std::string> FileIndex::expired(Date now) const {
    const auto lock = db_.lock();
    auto rows = db_.prepare("SELECT id FROM files WHERE expires_at IS NOT NULL AND "
                            "expires_at <= ?");
    rows.bind(1, seconds(now));
    std::vector<std::string> ids;
    while (rows.step()) {
        ids.push_back(rows.text(0));
    }
    return ids;
}

std::optional<Date> FileIndex::oldestCreated() const {
    const auto lock = db_.lock();
    auto row = db_.prepare("SELECT MIN(created_at) FROM files");
    row.step();
    if (const auto oldest = row.optionalInteger(0)) {
        return date(*oldest);
    }
    return std::nullopt;
}

} // namespace pellix::server
