#pragma once

#include "PellixDava/model/Screens.hpp"

namespace pellix::app {

// The screens Qt knows, in its order, and the pointer's position on the desktop.
class QtScreens : public Screens {
  public:
    std::vector<Screen> all() const override;
    std::optional<Screen> primary() const override;
    Point pointer() const override;
};

} // namespace pellix::app
