#pragma once

#include <chrono>
#include <functional>

namespace pellix::app::testing {

// Runs the main thread's event loop until `done` says so or `patience` runs out; gives
// whether `done` was reached. For what only real time and real events can show.
bool runEventsUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds patience = std::chrono::seconds(10));

} // namespace pellix::app::testing
