/*
 * Wraps one SQLite connection. The constructor opens it, sets WAL and foreign keys, and refuses a
 * database that fails quick_check; exec, prepare and transaction run statements and turn failures
 * into DatabaseError.
 */
#include "pellix-server/Database.hpp"

#include <sqlite3.h>

#include <string>

namespace pellix::server {

void Database::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Database::Database(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // The handle is taken before the result is checked, because SQLite may hand one back even on
    // failure and it still needs closing.
    db_.reset(raw);
    if (result != SQLITE_OK) {
        const std::string reason = raw ? sqlite3_errmsg(raw) : "out of memory";
        throw DatabaseError("Could not open the database " + file.string() + ": " + reason);
    }
    // Waits up to 5000 ms for locks held by other connections to the same file before a statement
    // fails as busy.
    sqlite3_busy_timeout(raw, 5000);
    try {
        // WAL keeps readers going while an upload commits; NORMAL is durable across crashes
        // of the process, which is what matters for a service that keeps its own blobs
        // beside it.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        // Damage is found here, at start, rather than by users one request at a time.
        auto check = prepare("PRAGMA quick_check");
        std::string problems;
        while (check.step()) {
            const std::string line = check.text(0);
            // quick_check returns a single "ok" row when the database is sound. Other rows are
            // gathered until the text reaches 300 characters, after which no more are added.
            if (line != "ok" && problems.size() < 300) {
                problems += (problems.empty() ? "" : "; ") + line;
            }
        }
        if (!problems.empty()) {
            throw DatabaseError(problems);
        }
    } catch (const DatabaseError& error) {
        throw DatabaseError("The database " + file.string() + " is damaged (" + error.what() +
                            "). Nothing was changed. Restore it from a backup, or try "
                            "\"sqlite3 " +
                            file.string() + " .recover\" to save what is left.");
    }
}

bool DatabaseError::full() const {
    // The low byte of an extended result code is its primary code, so SQLITE_FULL is recognised
    // whichever extended form came back.
    return (code_ & 0xFF) == SQLITE_FULL;
}

void Database::exec(std::string_view sql) {
    const std::string owned(sql);
    char* message = nullptr;
    const int result = sqlite3_exec(db_.get(), owned.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errmsg(db_.get());
        sqlite3_free(message);
        // The result code is kept so callers can ask full() about this failure.
        throw DatabaseError(reason, result);
    }
}

Statement Database::prepare(std::string_view sql) {
    return Statement(db_.get(), sql);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

int Database::changes() const {
    return sqlite3_changes(db_.get());
}

void Database::rollback() noexcept {
    // Errors are ignored here, because this runs while another exception is already leaving
    // transaction.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace pellix::server
