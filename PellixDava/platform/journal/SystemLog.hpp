#pragma once

#include "PellixDava/model/Log.hpp"

#include <filesystem>
#include <memory>

// The application's log, chosen once at start.
namespace pellix::app::SystemLog {

inline const std::filesystem::path journalSocket = "/run/systemd/journal/socket";

// The journal when its socket is there, else standard error.
std::unique_ptr<Log> make(const std::filesystem::path& socket = journalSocket);

} // namespace pellix::app::SystemLog
