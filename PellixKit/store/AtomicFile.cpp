/*
 * Replaces a file by writing a hidden temporary file beside it and renaming it into place. write
 * creates the temporary under an unused random name and lets an Aside remove it on any throw. It
 * then writes, syncs and closes the temporary, renames it over the target, and only then syncs the
 * directory. Each failing system call becomes a std::system_error carrying errno and the path.
 */
#include "PellixKit/store/AtomicFile.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellix::AtomicFile {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Removes the temporary file unless it was renamed into place.
class Aside {
  public:
    explicit Aside(std::filesystem::path path) : path_(std::move(path)) {}
    ~Aside() {
        if (!placed_) {
            ::unlink(path_.c_str());
        }
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void placed() { placed_ = true; }

  private:
    std::filesystem::path path_;
    bool placed_ = false;
};

std::string randomSuffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // sizeof letters counts the terminating null, so the last index is 35, the final '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(10, ' ');
    for (char& c : suffix) {
        c = letters[pick(device)];
    }
    return suffix;
}

void writeAll(int fd, std::string_view contents, const std::filesystem::path& path) {
    while (!contents.empty()) {
        // write may store fewer bytes than asked or be interrupted, so the loop resumes after the
        // stored bytes and retries on EINTR.
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "cannot write", path);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

void syncDirectory(const std::filesystem::path& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(errno, "cannot open directory", directory);
    }
    // Some file systems cannot sync a directory at all; the rename stands either way.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(errno, "cannot sync directory", directory);
    }
}

} // namespace

void write(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string stem(".");
    stem += path.filename().string();
    stem += '.';

    int fd = -1;
    std::filesystem::path tempPath;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = directory / (stem + randomSuffix());
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // O_EXCL with O_NOFOLLOW never reuses or follows an existing entry. A name clash is
        // retried with a fresh suffix, up to 101 tries in all, while any other error fails at
        // once.
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            fail(errno, "cannot create", tempPath);
        }
    }
    FileDescriptor file(fd);
    Aside aside(tempPath);

    // The umask may have taken bits away; the file gets exactly the mode asked for.
    if (::fchmod(file.get(), mode) != 0) {
        fail(errno, "cannot set the mode of", tempPath);
    }
    writeAll(file.get(), contents, tempPath);
    // Syncing before the rename keeps the new name from ever pointing at unwritten data. The close
    // result is checked because write errors can surface there.
    if (::fsync(file.get()) != 0) {
        fail(errno, "cannot sync", tempPath);
    }
    if (file.close() != 0) {
        fail(errno, "cannot close", tempPath);
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        fail(errno, "cannot replace", path);
    }
    // From here the new contents are in place, so a failure to sync the directory throws without
    // removing anything.
    aside.placed();
    syncDirectory(directory);
}

} // namespace pellix::AtomicFile
