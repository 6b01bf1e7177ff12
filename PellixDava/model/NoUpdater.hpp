#pragma once

#include "PellixDava/model/Updater.hpp"

namespace pellix::app {

// Stands in until the application can update itself: no check can ever start, so the menu's
// entry stays honestly greyed.
class NoUpdater final : public Updater {
  public:
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    void observe(std::function<void()>) override {}
};

} // namespace pellix::app
