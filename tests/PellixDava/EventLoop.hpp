#pragma once

#include <chrono>
#include <functional>

namespace pellix::testing {

// Handles Qt events until `done` holds or `timeout` passes; gives whether it holds. For
// waiting on other processes, buses and animations, which run on real time.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace pellix::testing
