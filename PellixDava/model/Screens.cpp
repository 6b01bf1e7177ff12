/*
 * Returns the first listed screen whose frame contains the pointer, falling back to the primary
 * screen when none does.
 */
#include "PellixDava/model/Screens.hpp"

namespace pellix::app {

std::optional<Screen> screenUnderPointer(const Screens& screens) {
    const Point pointer = screens.pointer();
    for (const Screen& screen : screens.all()) {
        if (screen.frame.contains(pointer)) {
            return screen;
        }
    }
    return screens.primary();
}

} // namespace pellix::app
