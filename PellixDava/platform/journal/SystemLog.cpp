/*
 * Picks the log once: the systemd journal when `socket` is a socket, otherwise standard error.
 */
#include "PellixDava/platform/journal/SystemLog.hpp"

#include "PellixDava/platform/journal/JournalLog.hpp"
#include "PellixDava/platform/journal/StderrLog.hpp"

namespace pellix::app::SystemLog {

std::unique_ptr<Log> make(const std::filesystem::path& socket) {
    std::error_code error;
    // Any error, such as a missing path, makes is_socket false and so falls back to standard
    // error.
    if (std::filesystem::is_socket(socket, error)) {
        return std::make_unique<JournalLog>();
    }
    return std::make_unique<StderrLog>();
}

} // namespace pellix::app::SystemLog
