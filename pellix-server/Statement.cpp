/*
 * Wraps one sqlite3_stmt: the constructor prepares it, the bind overloads fill parameters and
 * return the statement for chaining, step and run execute it, and the column readers read the
 * current row. Every failing SQLite call becomes a DatabaseError carrying the connection's
 * message.
 */
#include "pellix-server/Statement.hpp"

#include "pellix-server/Database.hpp"

#include <sqlite3.h>

#include <utility>

namespace pellix::server {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // Only the first SQL statement in the text is compiled; any tail is ignored because no tail
    // pointer is asked for.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db));
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

// The moved-from object is left with a null statement, which sqlite3_finalize treats as a no-op.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_));
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_));
    }
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
    if (value) {
        return bind(index, *value);
    }
    // An empty optional binds SQL NULL.
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_));
    }
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Any result other than a row or done, such as SQLITE_BUSY or a constraint failure, throws
    // along with its result code.
    throw DatabaseError(sqlite3_errmsg(db_), result);
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const {
    // NULL is checked first because sqlite3_column_int64 would report NULL as 0.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return integer(column);
}

std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // A NULL column gives a null pointer and becomes an empty string; the byte count keeps any
    // embedded zero bytes.
    return bytes == nullptr
               ? std::string{}
               : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

} // namespace pellix::server
