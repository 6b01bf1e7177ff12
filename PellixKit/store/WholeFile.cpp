#include "PellixKit/store/WholeFile.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::WholeFile {

namespace {} // namespace

std::optional<Bytes> read(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO put in the file's place would wait for a writer
    // forever; a device such as /dev/zero would never end. Only regular files are read.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    Bytes contents;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace pellix::WholeFile
