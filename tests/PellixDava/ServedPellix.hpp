#pragma once

#include "tests/PellixDava/ChildProcess.hpp"

#include <filesystem>
#include <memory>

namespace pellix::testing {

// The built pellix-server in a process of its own on a free loopback port, storing into
// `data`; stopped with the object.
class ServedPellix {
  public:
    explicit ServedPellix(const std::filesystem::path& data);

    // Its base URL ("http://127.0.0.1:PORT/"), empty when it did not start.
    const QString& host() const { return host_; }

  private:
    std::unique_ptr<ChildProcess> process_;
    QString host_;
};

} // namespace pellix::testing
