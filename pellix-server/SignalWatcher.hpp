#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace pellix::server {

// Blocks SIGINT and SIGTERM in every thread made after it and calls `onSignal` from a
// thread of its own when one arrives, where it may do anything a normal thread may. Make
// it before any other thread so none of them takes the signals instead.
class SignalWatcher {
  public:
    explicit SignalWatcher(std::function<void(int signal)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

  private:
    std::function<void(int)> onSignal_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace pellix::server
