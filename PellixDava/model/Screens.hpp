#pragma once

#include "PellixDava/model/Geometry.hpp"

#include <optional>
#include <vector>

namespace pellix::app {

struct Screen {
    Rect frame;
    // The frame without panels and docks.
    Rect available;

    bool operator==(const Screen&) const = default;
};

// The screens as the desktop arranges them, in its order, and where the pointer is.
class Screens {
  public:
    virtual ~Screens() = default;
    virtual std::vector<Screen> all() const = 0;
    virtual std::optional<Screen> primary() const = 0;
    virtual Point pointer() const = 0;
};

// The first screen whose frame holds the pointer, else the primary one, else none.
std::optional<Screen> screenUnderPointer(const Screens& screens);

} // namespace pellix::app
