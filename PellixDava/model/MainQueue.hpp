#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pellix::app {

// A delayed job that can still be called off. Cancelling after the job ran does nothing.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
};

// The application's main thread as the model sees it. Every field of the model is touched
// only from jobs run here; the tests drive it on virtual time.
class MainQueue {
  public:
    using Job = std::function<void()>;
    using Duration = std::chrono::duration<double>;

    virtual ~MainQueue() = default;

    // Runs `job` on the main thread soon, after the current job. Safe from any thread.
    virtual void post(Job job) = 0;
    // Runs `job` on the main thread once `delay` has passed on the monotonic clock, unless the
    // returned timer is cancelled first. Dropping the handle does not cancel.
    virtual std::shared_ptr<Timer> after(Duration delay, Job job) = 0;
    // Runs `work` on a worker thread, then `done` on the main thread. `work` must not throw.
    virtual void background(Job work, Job done) = 0;
};

} // namespace pellix::app
