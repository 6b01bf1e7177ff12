#pragma once

#include "PellixDava/model/Screens.hpp"

namespace pellix::testing {

// Screens and a pointer as the test arranges them.
struct FakeScreens : app::Screens {
    std::vector<app::Screen> screens;
    std::optional<app::Screen> primaryScreen;
    app::Point pointerAt;

    std::vector<app::Screen> all() const override { return screens; }
    std::optional<app::Screen> primary() const override { return primaryScreen; }
    app::Point pointer() const override { return pointerAt; }
};

} // namespace pellix::testing
