#pragma once

#include "PellixKit/base/Clock.hpp"

namespace pellix::testing {

// A wall clock that stands still until the test moves it.
class FakeClock : public Clock {
  public:
    explicit FakeClock(Date start = Date{std::chrono::seconds{1'900'000'000}}) : time(start) {}

    Date now() const override;

    Date time;
};

} // namespace pellix::testing
