#pragma once

#include "PellixKit/base/Clock.hpp"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pellix::server {

// At most `limit` admissions per client address in any `window`; a limit of 0 admits
// everything. Thread-safe.
class RateLimiter {
  public:
    RateLimiter(const Clock& clock, std::size_t limit, std::chrono::seconds window);

    // Records an admission and returns nullopt, or returns the whole seconds until the
    // address may come back (at least 1) and records nothing.
    std::optional<long> admit(const std::string& address);
    // The same answer without recording anything.
    std::optional<long> wait(const std::string& address);

  private:
    std::optional<long> waitLocked(const std::string& address, Date now);
    void forgetIdle(Date now);

    const Clock& clock_;
    std::size_t limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Date>> admitted_;
    Date lastCleanup_{};
};

} // namespace pellix::server
