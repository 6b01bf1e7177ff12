#pragma once

#include "PellixDava/model/Clock.hpp"

namespace pellix::app {

// The real wall clock.
class SystemClock final : public Clock {
  public:
    Date now() const override;
};

} // namespace pellix::app
