#include "pellix-dava/Streams.hpp"

#include <cerrno>
#include <unistd.h>

namespace pellix::cli {

namespace {

// Everything or until the descriptor refuses; a closed pipe is not worth dying for.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

Streams Streams::of(int outFd, int errFd) {
    return Streams{[outFd](std::string_view text) { writeAll(outFd, text); },
                   [errFd](std::string_view text) { writeAll(errFd, text); }};
}

} // namespace pellix::cli
