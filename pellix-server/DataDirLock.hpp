#pragma once

#include <filesystem>

namespace pellix::server {

// Holds DATA/pellix.lock locked (flock) for as long as it lives, so that two services never
// share one data directory: the second refuses before it touches anything there.
class DataDirLock {
  public:
    // Creates the directory when missing. Throws std::runtime_error when another process
    // holds the lock.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

  private:
    int fd_ = -1;
};

} // namespace pellix::server
