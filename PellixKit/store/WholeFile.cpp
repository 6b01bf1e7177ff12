#include "PellixKit/store/WholeFile.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace pellix::WholeFile {

std::optional<Bytes> read(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO put in the file's place would wait for a writer
    // forever; a device such as /dev/zero would never end. Only regular files are read.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return fd.readAll(static_cast<std::size_t>(info.st_size));
}

} // namespace pellix::WholeFile
