#include "PellixDava/platform/journal/JournalLog.hpp"

#include "PellixDava/model/Identity.hpp"

// The source location of this file would only name this adapter.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace pellix::app {

void JournalLog::write(std::string_view category, const std::string& message) {
    sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%i", LOG_NOTICE,
                    "SYSLOG_IDENTIFIER=PellixDava", "SUBSYSTEM=%s", bundleIdentifier,
                    "CATEGORY=%.*s", static_cast<int>(category.size()), category.data(), nullptr);
}

} // namespace pellix::app
