#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <chrono>

namespace pellix {

// Where dates come from: the wall clock in the programs, a clock the test moves in tests.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
  public:
    Date now() const override { return std::chrono::system_clock::now(); }
};

} // namespace pellix
