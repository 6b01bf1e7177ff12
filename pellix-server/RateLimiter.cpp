/*
 * Limits admissions per address with a sliding window: each address keeps a deque of its admission
 * times, oldest first, and one mutex guards the whole table. admit and wait share waitLocked; only
 * admit records a time and prunes idle addresses.
 */
#include "pellix-server/RateLimiter.hpp"

#include <algorithm>

namespace pellix::server {

RateLimiter::RateLimiter(const Clock& clock, std::size_t limit, std::chrono::seconds window)
    : clock_(clock), limit_(limit), window_(window) {}

std::optional<long> RateLimiter::admit(const std::string& address) {
    if (limit_ == 0) {
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    const Date now = clock_.now();
    forgetIdle(now);
    if (auto wait = waitLocked(address, now)) {
        return wait;
    }
    admitted_[address].push_back(now);
    return std::nullopt;
}

std::optional<long> RateLimiter::wait(const std::string& address) {
    if (limit_ == 0) {
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    return waitLocked(address, clock_.now());
}

std::optional<long> RateLimiter::waitLocked(const std::string& address, Date now) {
    const auto found = admitted_.find(address);
    if (found == admitted_.end()) {
        return std::nullopt;
    }
    auto& times = found->second;
    // Times a full window old are dropped first. With a 60 s window, the limit reached and the
    // oldest admission at 10.2 s, at 40 s there are 30.2 s left, which rounds up to 31.
    while (!times.empty() && times.front() + window_ <= now) {
        times.pop_front();
    }
    if (times.size() < limit_) {
        return std::nullopt;
    }
    const auto left = times.front() + window_ - now;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return std::max<long>(1, static_cast<long>(seconds));
}

void RateLimiter::forgetIdle(Date now) {
    // Addresses that have been quiet for a whole window are dropped, so the table only
    // holds clients seen lately.
    if (now - lastCleanup_ < window_) {
        return;
    }
    lastCleanup_ = now;
    std::erase_if(admitted_, [&](const auto& entry) {
        return entry.second.empty() || entry.second.back() + window_ <= now;
    });
}

} // namespace pellix::server
