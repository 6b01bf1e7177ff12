/*
 * Takes an exclusive, non-blocking flock on DATA/pellix.lock and keeps the descriptor open until
 * destruction, when closing it releases the lock.
 */
#include "pellix-server/DataDirLock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace pellix::server {

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    std::filesystem::create_directories(dataDir);
    const auto file = dataDir / "pellix.lock";
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of any program this process
    // starts.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not open " + file.string());
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting, and errno is
    // saved before close can change it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw std::runtime_error("Another pellix-server is already serving " +
                                     dataDir.string() +
                                     "; stop it first, or give this one a --data of its own. "
                                     "Nothing was changed.");
        }
        throw std::system_error(error, std::generic_category(), "Could not lock " + file.string());
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace pellix::server
