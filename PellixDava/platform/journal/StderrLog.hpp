#pragma once

#include "PellixDava/model/Log.hpp"

#include <unistd.h>

namespace pellix::app {

// The log where there is no journal: one line per message, "PellixDava: CATEGORY: MESSAGE",
// on standard error (or another descriptor the caller keeps open).
class StderrLog final : public Log {
  public:
    explicit StderrLog(int fd = STDERR_FILENO) : fd_(fd) {}
    void write(std::string_view category, const std::string& message) override;

  private:
    int fd_;
};

} // namespace pellix::app
