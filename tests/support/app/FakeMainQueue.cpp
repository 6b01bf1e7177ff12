/*
 * Main queue on virtual time. Jobs sit in a map ordered by due time and then by insertion
 * sequence, so jobs due at the same moment run in the order they were scheduled. post, after and
 * background all feed schedule. runUntilIdle and advance drain the map through runNextDueBy, which
 * takes one job under the lock and runs it outside the lock, so a job can schedule more.
 */
#include "tests/support/app/FakeMainQueue.hpp"

namespace pellix::testing {

namespace {

class FakeTimer : public app::Timer {
  public:
    explicit FakeTimer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    // Cancelling only sets the shared flag. The entry stays in the map and is skipped when it
    // comes due.
    void cancel() override { *cancelled_ = true; }

  private:
    std::shared_ptr<bool> cancelled_;
};

} // namespace

void FakeMainQueue::schedule(Duration at, Job job, std::shared_ptr<bool> cancelled) {
    const std::lock_guard lock(mutex_);
    jobs_.emplace(Key{at.count(), sequence_++}, Entry{std::move(job), std::move(cancelled)});
}

void FakeMainQueue::post(Job job) {
    // now_ is read under the lock, which is released before schedule takes it again.
    Duration at{};
    {
        const std::lock_guard lock(mutex_);
        at = now_;
    }
    schedule(at, std::move(job), nullptr);
}

std::shared_ptr<app::Timer> FakeMainQueue::after(Duration delay, Job job) {
    auto cancelled = std::make_shared<bool>(false);
    schedule(now() + delay, std::move(job), cancelled);
    return std::make_shared<FakeTimer>(std::move(cancelled));
}

void FakeMainQueue::background(Job work, Job done) {
    // The work runs as an ordinary job. done is posted after it, so it runs behind anything
    // already due at that moment.
    post([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        post(std::move(done));
    });
}

bool FakeMainQueue::runNextDueBy(Duration limit) {
    Entry entry;
    {
        const std::lock_guard lock(mutex_);
        const auto next = jobs_.begin();
        if (next == jobs_.end() || next->first.first > limit.count()) {
            return false;
        }
        // max keeps virtual time from moving backwards.
        now_ = std::max(now_, Duration(next->first.first));
        entry = std::move(next->second);
        jobs_.erase(next);
    }
    // Posted jobs have no flag and always run. Timer jobs run only if they were not cancelled.
    if (!entry.cancelled || !*entry.cancelled) {
        entry.job();
    }
    return true;
}

void FakeMainQueue::runUntilIdle() {
    while (runNextDueBy(now())) {
    }
}

void FakeMainQueue::advance(Duration by) {
    const Duration target = now() + by;
    while (runNextDueBy(target)) {
    }
    const std::lock_guard lock(mutex_);
    // Time ends at the target even when no job was due there. For example, advance(5s) from 2s
    // runs a timer due at 4s and leaves now at 7s.
    now_ = target;
}

std::size_t FakeMainQueue::pending() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, entry] : jobs_) {
        count += entry.cancelled && *entry.cancelled ? 0 : 1;
    }
    return count;
}

} // namespace pellix::testing
