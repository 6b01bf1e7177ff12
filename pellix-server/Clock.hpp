#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <chrono>

namespace pellix::server {

// Where the service reads the time; tests move a clock of their own.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
  public:
    Date now() const override { return std::chrono::system_clock::now(); }
};

} // namespace pellix::server
