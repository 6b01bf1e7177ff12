#pragma once

#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/PrivateBus.hpp"

#include <memory>

namespace pellix::testing {

// A desktop of the test's own: a 1280 × 800 X server with a window manager (openbox) and a
// session bus, for what only a real display shows: focus, stacking, clicks.
class X11Desktop {
  public:
    X11Desktop();

    // The programs it needs that are not installed; when none, ready() tells whether it runs.
    const QStringList& missing() const { return missing_; }
    bool ready() const { return ready_; }
    // For a child on this desktop, through Qt's X11 platform.
    QProcessEnvironment environment() const;
    QString xdotool(const QStringList& arguments) const;
    // Saves the whole screen as build/<preset>/screenshots/<name>.png.
    void capture(const QString& name) const;

  private:
    QStringList missing_;
    bool ready_ = false;
    PrivateBus bus_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    QString display_;
};

} // namespace pellix::testing
