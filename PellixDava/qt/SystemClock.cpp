/*
 * Reads std::chrono::system_clock for the model's Clock.
 */
#include "PellixDava/qt/SystemClock.hpp"

namespace pellix::app {

Date SystemClock::now() const {
    return std::chrono::system_clock::now();
}

} // namespace pellix::app
