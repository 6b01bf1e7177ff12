/*
 * Keeps refused connections open on one background thread that waits on an epoll set, reads and
 * discards incoming bytes, and closes each socket when the peer hangs up, a read fails, more than
 * 64 MiB have been dropped or two seconds have passed. An eventfd in the same set lets the
 * destructor wake the thread at once. The held map is only touched under mutex_, except in the
 * destructor after the join.
 */
#include "pellix-server/SocketDrainer.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace pellix::server {

namespace {

constexpr auto lingerTime = std::chrono::seconds(2);
constexpr std::size_t lingerBytes = 64 * 1024 * 1024;

} // namespace

SocketDrainer::SocketDrainer()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    // The eventfd is never in held_, so when it fires the loop skips it and only checks stopping_.
    event.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    thread_ = std::thread([this] { loop(); });
}

SocketDrainer::~SocketDrainer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    // Wakes epoll_wait so the thread sees stopping_ without waiting out its 200 ms timeout.
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
    // After the join no other thread touches held_, so the remaining sockets are closed without
    // the lock.
    for (const auto& [fd, held] : held_) {
        ::close(fd);
    }
    ::close(wake_);
    ::close(epoll_);
}

void SocketDrainer::adopt(int fd) {
    const std::lock_guard lock(mutex_);
    // Once stopping, the loop has ended or is about to, so a socket handed in now is closed at
    // once.
    if (stopping_) {
        ::close(fd);
        return;
    }
    held_[fd] = Held{std::chrono::steady_clock::now() + lingerTime, 0};
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
}

// Called only from loop, with mutex_ already held.
void SocketDrainer::release(int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    held_.erase(fd);
}

void SocketDrainer::loop() {
    std::array<epoll_event, 64> events{};
    std::array<char, 64 * 1024> sink{};
    while (true) {
        // The 200 ms timeout lets the deadline check below run even when no socket is readable.
        const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 200);
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const auto found = held_.find(fd);
            if (found == held_.end()) {
                continue;
            }
            const ssize_t got = ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
            if (got > 0) {
                found->second.dropped += static_cast<std::size_t>(got);
            }
            // A return of 0 is the peer's orderly close; EAGAIN only means nothing is waiting, so
            // the socket stays; any other error, or more than lingerBytes dropped, ends the wait.
            if (got == 0 || (got < 0 && errno != EAGAIN) || found->second.dropped > lingerBytes) {
                release(fd);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Due sockets are collected first because release erases from held_, which would
        // invalidate the iterator being walked.
        std::vector<int> due;
        for (const auto& [fd, held] : held_) {
            if (held.deadline <= now) {
                due.push_back(fd);
            }
        }
        for (const int fd : due) {
            release(fd);
        }
    }
}

} // namespace pellix::server
