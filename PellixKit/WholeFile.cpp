/*
 * Reads a whole file through a raw descriptor, 16 KiB at a time, and returns nothing unless end of
 * file was reached.
 */
#include "PellixKit/WholeFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pellix::WholeFile {

std::optional<Bytes> read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    Bytes contents;
    char buffer[16384];
    bool complete = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other read error, such as on a directory, ends in
        // nothing.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!complete) {
        return std::nullopt;
    }
    return contents;
}

} // namespace pellix::WholeFile
