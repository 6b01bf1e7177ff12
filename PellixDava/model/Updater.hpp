#pragma once

#include <functional>

namespace pellix::app {

// The software updater as the menu sees it: whether a check can start now, and starting one.
class Updater {
  public:
    virtual ~Updater() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    // Called after canCheckForUpdates() changes.
    virtual void observe(std::function<void()> observer) = 0;
};

} // namespace pellix::app
