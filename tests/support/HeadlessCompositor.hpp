#pragma once

#include "tests/support/TempDir.hpp"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::testing {

// A Wayland compositor of the test's own: sway, headless, drawing in memory, with a runtime
// directory of its own. Run as root, the test starts it as nobody, which sway needs; clients
// of any user connect to it through XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
class HeadlessCompositor {
  public:
    HeadlessCompositor();
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    // The programs it needs that are not installed; when none, ready() tells whether it runs.
    const std::vector<std::string>& missing() const { return missing_; }
    bool ready() const { return !display_.empty(); }
    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for its clients.
    const std::filesystem::path& runtimeDir() const { return runtime_.path(); }
    const std::string& display() const { return display_; }

  private:
    bool start(const std::vector<std::string>& arguments);
    void waitForSockets();

    std::vector<std::string> missing_;
    TempDir runtime_;
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace pellix::testing
