/*
 * Runs one background thread that shuts down the socket of any connection whose head deadline has
 * passed. start and stop, called from the server's threads, add and drop entries in a map that the
 * thread shares with them under one mutex.
 */
#include "pellix-server/HeadDeadlines.hpp"

#include <sys/socket.h>

namespace pellix::server {

// thread_ is declared last, so the map, mutex and flag already exist when loop first runs.
HeadDeadlines::HeadDeadlines(std::chrono::seconds allowed)
    : allowed_(allowed), thread_([this] { loop(); }) {}

HeadDeadlines::~HeadDeadlines() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HeadDeadlines::start(const void* connection, int fd) {
    const std::lock_guard lock(mutex_);
    watched_[connection] = Watched{fd, std::chrono::steady_clock::now() + allowed_};
}

void HeadDeadlines::stop(const void* connection) {
    // Under the lock, so that no shutdown can reach a socket once it is closed.
    const std::lock_guard lock(mutex_);
    watched_.erase(connection);
}

void HeadDeadlines::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (it->second.deadline <= now) {
                ::shutdown(it->second.fd, SHUT_RDWR);
                it = watched_.erase(it);
            } else {
                ++it;
            }
        }
        // Deadlines are checked every 250 ms, so with 10 s allowed a socket is shut down between
        // 10 and about 10.25 s.
        wake_.wait_for(lock, std::chrono::milliseconds(250));
    }
}

} // namespace pellix::server
