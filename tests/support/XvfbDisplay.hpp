#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace pellix::testing {

// An Xvfb server on a display number it picks itself, stopped when this goes.
class XvfbDisplay {
  public:
    // `xvfb` is the server's program; `screen` is WIDTHxHEIGHTxDEPTH.
    explicit XvfbDisplay(const std::filesystem::path& xvfb,
                         const std::string& screen = "320x240x24");
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", or empty when Xvfb could not be started.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace pellix::testing
