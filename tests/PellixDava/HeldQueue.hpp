#pragma once

#include "tests/support/app/FakeMainQueue.hpp"

#include <vector>

namespace pellix::testing {

// The fake main queue on virtual time, with background work held back until the test lets
// it run, and what follows the work held until the test finishes it: an upload can be
// watched mid-way, between its progress reports and its end.
class HeldQueue : public app::MainQueue {
  public:
    void post(Job job) override;
    std::shared_ptr<app::Timer> after(Duration delay, Job job) override;
    void background(Job work, Job done) override;

    // Runs the held work on the test's thread, keeping each `done`.
    void runWork();
    // Lets every kept `done` run, and then everything that is due.
    void finish();

    FakeMainQueue queue;

  private:
    struct Held {
        Job work;
        Job done;
    };
    std::vector<Held> held_;
    std::vector<Job> done_;
};

} // namespace pellix::testing
