#pragma once

#include "tests/support/ToolProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace pellix::testing {

// A session bus of the test's own: a dbus-daemon with the session configuration, stopped
// when this goes.
class PrivateSessionBus {
  public:
    explicit PrivateSessionBus(const std::filesystem::path& daemon);

    // The address clients connect to (DBUS_SESSION_BUS_ADDRESS); empty when the daemon
    // did not start.
    const std::string& address() const { return address_; }

  private:
    std::unique_ptr<ToolProcess> daemon_;
    std::string address_;
};

} // namespace pellix::testing
