#pragma once

#include "PellixDava/model/Log.hpp"

namespace pellix::app {

// The systemd journal: each message with SYSLOG_IDENTIFIER=PellixDava and the application's
// identifier and the category as the fields SUBSYSTEM and CATEGORY, at notice level.
// `journalctl SYSLOG_IDENTIFIER=PellixDava CATEGORY=upload` reads them back.
class JournalLog final : public Log {
  public:
    void write(std::string_view category, const std::string& message) override;
};

} // namespace pellix::app
