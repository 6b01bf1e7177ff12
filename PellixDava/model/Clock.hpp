#pragma once

#include "PellixKit/base/Bytes.hpp"

namespace pellix::app {

// The wall clock, for the dates of the history and of clipboard image names.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

} // namespace pellix::app
