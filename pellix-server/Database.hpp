#pragma once

#include "pellix-server/Statement.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace pellix::server {

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}

    // The disk (or the database's own size limit) is full: a storage failure, not a fault.
    bool full() const;

  private:
    int code_;
};

// The service's SQLite database, closed when it goes out of scope. One connection is shared
// by every request thread: callers hold lock() across each group of statements that belongs
// together, and transaction() for groups that must land together.
class Database {
  public:
    explicit Database(const std::filesystem::path& file);

    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);
    std::int64_t lastInsertId() const;
    int changes() const;

    // Runs `work` inside BEGIN IMMEDIATE / COMMIT; an exception rolls back and passes on.
    // The caller holds lock().
    template <typename Work> auto transaction(Work&& work) {
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                exec("COMMIT");
            } else {
                auto result = work();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

  private:
    void rollback() noexcept;

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
    mutable std::mutex mutex_;
};

} // namespace pellix::server
