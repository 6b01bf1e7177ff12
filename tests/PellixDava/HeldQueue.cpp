/*
 * Forwards posts and timers straight to the fake queue but only records background work; runWork
 * runs that work and keeps each done, and finish posts the kept dones before draining the queue.
 */
#include "HeldQueue.hpp"

#include <utility>

namespace pellix::testing {

void HeldQueue::post(Job job) {
    queue.post(std::move(job));
}

std::shared_ptr<app::Timer> HeldQueue::after(Duration delay, Job job) {
    return queue.after(delay, std::move(job));
}

void HeldQueue::background(Job work, Job done) {
    held_.push_back({std::move(work), std::move(done)});
}

void HeldQueue::runWork() {
    auto held = std::exchange(held_, {});
    for (auto& [work, done] : held) {
        work();
        done_.push_back(std::move(done));
    }
}

void HeldQueue::finish() {
    for (auto& done : std::exchange(done_, {})) {
        queue.post(std::move(done));
    }
    queue.runUntilIdle();
}

} // namespace pellix::testing
