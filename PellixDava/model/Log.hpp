#pragma once

#include <string>
#include <string_view>

namespace pellix::app {

// The application's log. Categories: "upload", "service", "notify", "update", "hotkey".
// Messages arrive already formatted, with private values replaced by Log::redacted.
class Log {
  public:
    static constexpr std::string_view redacted = "<private>";

    virtual ~Log() = default;
    virtual void write(std::string_view category, const std::string& message) = 0;
};

} // namespace pellix::app
