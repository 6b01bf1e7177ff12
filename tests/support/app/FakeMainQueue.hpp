#pragma once

#include "PellixDava/model/MainQueue.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace pellix::testing {

// The main queue on virtual time. Nothing runs until the test says so: runUntilIdle() runs
// what is due now (and what that posts), advance() moves the clock and runs each timer when
// its moment comes. Background work runs on the test's thread when its turn comes, so a
// request made from it reaches a loopback server as it would from a worker thread.
class FakeMainQueue : public app::MainQueue {
  public:
    void post(Job job) override;
    std::shared_ptr<app::Timer> after(Duration delay, Job job) override;
    void background(Job work, Job done) override;

    // Runs every job that is due at the current virtual time, in order, until none is left.
    void runUntilIdle();
    // Moves virtual time forward, running each job at its own moment.
    void advance(Duration by);
    Duration now() const { return now_; }
    // Jobs still waiting, due or not (cancelled timers do not count).
    std::size_t pending() const;

  private:
    struct Entry {
        Job job;
        std::shared_ptr<bool> cancelled;
    };
    using Key = std::pair<Duration::rep, std::uint64_t>;

    void schedule(Duration at, Job job, std::shared_ptr<bool> cancelled);
    bool runNextDueBy(Duration limit);

    mutable std::mutex mutex_;
    std::map<Key, Entry> jobs_;
    std::uint64_t sequence_ = 0;
    Duration now_{0};
};

} // namespace pellix::testing
