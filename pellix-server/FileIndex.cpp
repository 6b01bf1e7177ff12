/*
 * Keeps the records of stored files in SQLite, plus a running file count and byte total per key in
 * key_usage. add and remove update those totals in the same transaction as the files rows, and
 * every method takes the database lock. usage subtracts rows already past their expiry, and
 * expired lists their ids. Dates are stored as whole seconds since the epoch.
 */
#include "pellix-server/FileIndex.hpp"

namespace pellix::server {

namespace {

// Truncates to whole seconds, so any sub-second part of a Date is lost on the way into the table.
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
    // files_by_key is dropped when present. files_by_key_expiry starts with key_id, so it serves
    // lookups by key as well as the key-and-expiry query in usageLocked.
    db_.exec("DROP INDEX IF EXISTS files_by_key");
    db_.exec("CREATE INDEX IF NOT EXISTS files_by_key_expiry ON files(key_id, expires_at)");
    db_.exec("CREATE INDEX IF NOT EXISTS files_by_expiry ON files(expires_at)");
    // Each key's totals, kept with every change to its rows so that no upload has to add
    // up all of a key's files. A database from before the totals gets them summed once.
    const bool kept =
        db_.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'key_usage'")
            .step();
    if (!kept) {
        // Creating and filling the table in one transaction means an interruption never leaves an
        // empty key_usage that the check above would then treat as already kept.
        db_.transaction([&] {
            db_.exec("CREATE TABLE key_usage ("
                     " key_id INTEGER PRIMARY KEY REFERENCES keys(id),"
                     " files INTEGER NOT NULL,"
                     " bytes INTEGER NOT NULL)");
            db_.exec("INSERT INTO key_usage (key_id, files, bytes) SELECT key_id, COUNT(*), "
                     "SUM(size_bytes) FROM files WHERE key_id IS NOT NULL GROUP BY key_id");
        });
    }
}

bool FileIndex::add(const std::vector<FileRecord>& files, std::optional<std::int64_t> quotaBytes,
                    Date now) {
    const auto lock = db_.lock();
    return db_.transaction([&] {
        // The quota is checked against the first file's key for the whole batch. Example: with a
        // quota of 1,000,000,000, a current use of 900,000,000 and files of 60,000,000 and
        // 50,000,000, the total is 1,010,000,000, so nothing is written and add returns false.
        if (quotaBytes && !files.empty() && files.front().keyId) {
            std::int64_t adding = 0;
            for (const auto& file : files) {
                adding += file.sizeBytes;
            }
            // This calls usageLocked, not usage: the lock is already held, and locking the same
            // std::mutex again from this thread would deadlock.
            if (usageLocked(*files.front().keyId, now).bytes + adding > *quotaBytes) {
                return false;
            }
        }
        for (const auto& file : files) {
            if (file.keyId) {
                db_.prepare("INSERT INTO key_usage (key_id, files, bytes) VALUES (?, 1, ?) "
                            "ON CONFLICT (key_id) DO UPDATE SET files = files + 1, "
                            "bytes = bytes + excluded.bytes")
                    .bind(1, *file.keyId)
                    .bind(2, file.sizeBytes)
                    .run();
            }
            // If this insert throws, as it can on a duplicate id, the whole transaction rolls
            // back, including the key_usage updates already made for the batch.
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
    return db_.transaction([&] {
        // The key and size are read before deleting, so the key's totals drop by exactly this row.
        // An unknown id returns false with nothing changed.
        auto row = db_.prepare("SELECT key_id, size_bytes FROM files WHERE id = ?");
        row.bind(1, id);
        if (!row.step()) {
            return false;
        }
        const auto keyId = row.optionalInteger(0);
        const std::int64_t size = row.integer(1);
        db_.prepare("DELETE FROM files WHERE id = ?").bind(1, id).run();
        if (keyId) {
            db_.prepare("UPDATE key_usage SET files = files - 1, bytes = bytes - ? "
                        "WHERE key_id = ?")
                .bind(1, size)
                .bind(2, *keyId)
                .run();
        }
        return true;
    });
}

Usage FileIndex::usage(std::int64_t keyId, Date now) const {
    const auto lock = db_.lock();
    return usageLocked(keyId, now);
}

Usage FileIndex::usageLocked(std::int64_t keyId, Date now) const {
    auto total = db_.prepare("SELECT files, bytes FROM key_usage WHERE key_id = ?");
    total.bind(1, keyId);
    if (!total.step()) {
        // A key that has never uploaded has no row and uses nothing.
        return Usage{};
    }
    // Expired rows count for nothing even before the sweeper takes them; there are only
    // those of the last sweep interval, found through the index.
    auto expired = db_.prepare("SELECT COUNT(*), COALESCE(SUM(size_bytes), 0) FROM files "
                               "WHERE key_id = ? AND expires_at <= ?");
    expired.bind(1, keyId).bind(2, seconds(now));
    expired.step();
    // Example: totals of 10 files and 500 bytes, with 2 expired files of 80 bytes, give 8 files
    // and 420 bytes. Rows with no expiry never match expires_at <= ?.
    return Usage{total.integer(0) - expired.integer(0), total.integer(1) - expired.integer(1)};
}

std::vector<std::string> FileIndex::expired(Date now) const {
    const auto lock = db_.lock();
    // Rows without expires_at are never listed here.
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
    // MIN over an empty table is NULL, which comes back as nullopt.
    if (const auto oldest = row.optionalInteger(0)) {
        return date(*oldest);
    }
    return std::nullopt;
}

} // namespace pellix::server
