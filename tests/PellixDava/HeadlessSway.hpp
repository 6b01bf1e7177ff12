#pragma once

#include "tests/support/HeadlessCompositor.hpp"

#include <QProcessEnvironment>
#include <QStringList>

namespace pellix::testing {

// The headless compositor as Qt programs see it.
class HeadlessSway {
  public:
    // The programs it needs that are not installed; when none, ready() tells whether it runs.
    QStringList missing() const;
    bool ready() const { return compositor_.ready(); }
    // For a child that connects to it through Qt's Wayland platform.
    QProcessEnvironment environment() const;

  private:
    HeadlessCompositor compositor_;
};

} // namespace pellix::testing
