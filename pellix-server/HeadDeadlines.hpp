#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace pellix::server {

// A deadline for each connection's request head as a whole. The library only limits
// silence, which a client sending a byte now and then never breaks; past its deadline a
// connection's socket is shut down, and the library closes it as it would a lost client.
class HeadDeadlines {
  public:
    explicit HeadDeadlines(std::chrono::seconds allowed);
    ~HeadDeadlines();
    HeadDeadlines(const HeadDeadlines&) = delete;
    HeadDeadlines& operator=(const HeadDeadlines&) = delete;

    // A head starts arriving on `fd`: when a connection opens, or after an answer.
    void start(const void* connection, int fd);
    // The head is complete, or the connection is closing (before its socket is closed).
    void stop(const void* connection);

  private:
    struct Watched {
        int fd;
        std::chrono::steady_clock::time_point deadline;
    };
    void loop();

    const std::chrono::seconds allowed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<const void*, Watched> watched_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace pellix::server
