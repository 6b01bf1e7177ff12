#pragma once

#include "PellixKit/base/Clock.hpp"

#include <atomic>
#include <chrono>

namespace pellix::server::testing {

// A clock that moves only when the test says so.
class ManualClock final : public Clock {
  public:
    ManualClock() : now_(Date{std::chrono::seconds{1'900'000'000}}) {}
    Date now() const override { return now_.load(); }
    void advance(std::chrono::seconds by) { now_ = now_.load() + by; }

  private:
    std::atomic<Date> now_;
};

} // namespace pellix::server::testing
