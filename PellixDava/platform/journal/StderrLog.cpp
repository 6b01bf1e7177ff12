#include "PellixDava/platform/journal/StderrLog.hpp"

#include <cerrno>

namespace pellix::app {

void StderrLog::write(std::string_view category, const std::string& message) {
    std::string line = "PellixDava: ";
    line.append(category);
    line += ": ";
    line += message;
    line += '\n';
    // One write per line, so that lines never mix with other output.
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace pellix::app
