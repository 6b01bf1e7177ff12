#include "PellixKit/store/JsonStore.hpp"

#include "PellixKit/store/AtomicFile.hpp"
#include "PellixKit/store/WholeFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace pellix {

namespace fs = std::filesystem;

namespace {

// An exclusive flock on "<data file>.lock", held for the life of the object. The lock file
// is never renamed or removed, so every process locks the same inode.
class StoreLock {
  public:
    explicit StoreLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd_);
                throw std::system_error(error, std::generic_category(),
                                        "cannot lock " + path.string());
            }
        }
    }
    ~StoreLock() { ::close(fd_); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    int fd_ = -1;
};

} // namespace

JsonStore::JsonStore(fs::path path) : path_(std::move(path)) {}

std::optional<nlohmann::json> JsonStore::read() const {
    const auto bytes = WholeFile::read(path_);
    if (!bytes) {
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

void JsonStore::update(
    const std::function<nlohmann::json(std::optional<nlohmann::json>)>& change) const {
    const fs::path directory = path_.parent_path();
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms::owner_all);

    const StoreLock lock(fs::path(path_) += ".lock");
    const nlohmann::json document = change(read());
    // Text that is not UTF-8 is written with U+FFFD in its place rather than failing the
    // whole write and losing everything else in the document.
    const std::string text =
        document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    AtomicFile::write(path_, text, 0600);
}

} // namespace pellix
