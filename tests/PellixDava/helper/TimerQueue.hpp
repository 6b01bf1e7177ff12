#pragma once

#include "PellixDava/model/MainQueue.hpp"

namespace pellix::testing {

// The main queue on Qt timers, for the helper's single-threaded runs.
class TimerQueue : public app::MainQueue {
  public:
    void post(Job job) override;
    std::shared_ptr<app::Timer> after(Duration delay, Job job) override;
    void background(Job work, Job done) override;
};

} // namespace pellix::testing
