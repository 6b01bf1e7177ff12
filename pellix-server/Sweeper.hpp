#pragma once

#include "PellixKit/base/Clock.hpp"
#include "pellix-server/BlobStore.hpp"
#include "pellix-server/FileIndex.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace pellix::server {

// Removes expired files, their rows and their blobs; on a timer once started, or on demand.
class Sweeper {
  public:
    Sweeper(FileIndex& files, const BlobStore& blobs, const Clock& clock);
    ~Sweeper();
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    // Removes everything expired by now; returns how many files went.
    std::size_t sweep();
    // Removes blobs no row names that were written before the oldest row: those the
    // database has certainly accounted for (their rows were deleted). Newer ones, such as
    // what a crash between storing and recording leaves, or files a restored backup does
    // not know of, stay: nothing is deleted that the database cannot vouch for.
    std::size_t removeOrphans();

    void start(std::chrono::seconds interval);
    void stop();

  private:
    FileIndex& files_;
    const BlobStore& blobs_;
    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace pellix::server
