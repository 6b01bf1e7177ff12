#pragma once

namespace pellix::app {

// The software updater as the menu sees it: whether a check can start now, and starting one.
class Updater {
  public:
    virtual ~Updater() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace pellix::app
