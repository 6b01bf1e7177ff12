#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>

namespace pellix::server {

// Keeps sockets whose request body was refused unread open for a short while, reading and
// dropping what the client still sends. Closing at once would make the kernel reset the
// connection, and a client still sending could lose the answer with it.
class SocketDrainer {
  public:
    SocketDrainer();
    ~SocketDrainer();
    SocketDrainer(const SocketDrainer&) = delete;
    SocketDrainer& operator=(const SocketDrainer&) = delete;

    // Takes `fd` (a duplicate of the connection's socket) and closes it once the client has
    // stopped sending, or after a few seconds or megabytes at most.
    void adopt(int fd);

  private:
    struct Held {
        std::chrono::steady_clock::time_point deadline;
        std::size_t dropped = 0;
    };
    void loop();
    void release(int fd);

    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::map<int, Held> held_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace pellix::server
