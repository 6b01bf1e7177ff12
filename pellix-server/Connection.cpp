/*
 * Ends a connection whose request body was left partly unread. markUnread sets a per-thread flag;
 * closeIfMarked later finds the socket through /proc/self/fd, shuts its writing side and drains
 * input for up to 2 seconds or 64 MiB, then swaps the descriptor so the connection reads as ended.
 */
#include "pellix-server/Connection.hpp"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

namespace pellix::server::Connection {

namespace {

// thread_local: only a call on the thread that set the mark can see it.
thread_local bool unread = false;

constexpr auto lingerTime = std::chrono::seconds(2);
constexpr std::size_t lingerBytes = 64 * 1024 * 1024;

// Compares the socket address, as inet_ntop text, and its port with the given host text and port.
// Address families other than IPv4 and IPv6 never match.
bool same(const sockaddr_storage& address, const std::string& host, int port) {
    char text[INET6_ADDRSTRLEN] = {};
    int actualPort = -1;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        actualPort = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        actualPort = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    return actualPort == port && host == text;
}

// cpp-httplib hands handlers no socket, so it is found by its two addresses.
int socketOf(const httplib::Request& request) {
    std::error_code error;
    // Every open descriptor is tried. Names that are not numbers are skipped, and so are
    // descriptors that are not connected sockets, because getpeername fails on them.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage peer{};
        sockaddr_storage local{};
        socklen_t peerLength = sizeof peer;
        socklen_t localLength = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            same(peer, request.remote_addr, request.remote_port) &&
            same(local, request.local_addr, request.local_port)) {
            return fd;
        }
    }
    return -1;
}

} // namespace

void markUnread() {
    unread = true;
}

bool closeIfMarked(const httplib::Request& request) {
    if (!unread) {
        return false;
    }
    // The mark is cleared first, so even when no socket is found the thread starts its next
    // request unmarked.
    unread = false;
    const int fd = socketOf(request);
    if (fd < 0) {
        return false;
    }
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + lingerTime;
    std::array<char, 64 * 1024> sink{};
    std::size_t dropped = 0;
    while (dropped < lingerBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        // poll returns 0 once the time is up, and recv returns 0 once the client has finished
        // sending; either one ends the draining.
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t got = ::recv(fd, sink.data(), sink.size(), 0);
        if (got <= 0) {
            break;
        }
        dropped += static_cast<std::size_t>(got);
    }
    // From here the connection reads as ended, so cpp-httplib closes it instead of taking
    // what is left for another request.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 closes the socket and leaves /dev/null under the same number, so the number stays valid
    // for whoever closes it later.
    if (nothing >= 0) {
        ::dup2(nothing, fd);
        ::close(nothing);
    }
    return true;
}

} // namespace pellix::server::Connection
