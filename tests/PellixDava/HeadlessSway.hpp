#pragma once

#include "tests/PellixDava/ChildProcess.hpp"

#include <QTemporaryDir>

#include <memory>

namespace pellix::testing {

// A Wayland compositor of the test's own (sway, headless, drawing in memory). Run as root,
// the test starts it as nobody, which sway needs; clients of any user may connect.
class HeadlessSway {
  public:
    HeadlessSway();

    // The programs it needs that are not installed; when none, ready() tells whether it runs.
    const QStringList& missing() const { return missing_; }
    bool ready() const { return !socket_.isEmpty(); }
    // For a child that connects to it through Qt's Wayland platform.
    QProcessEnvironment environment() const;

  private:
    QStringList missing_;
    QTemporaryDir runtime_;
    std::unique_ptr<ChildProcess> compositor_;
    QString socket_;
};

} // namespace pellix::testing
