#pragma once

#include "PellixDava/model/Log.hpp"

#include <string>

namespace pellix::app {

// What one toast says. Titles and details are shown verbatim.
struct Toast {
    std::string title;
    std::string detail;
    // Adds the warning sign and keeps the toast longer.
    bool failure = false;

    bool operator==(const Toast&) const = default;
};

// The one log line of every toast, whichever way it reaches the screen.
inline void logShowing(Log& log, const Toast& toast) {
    log.write("notify", toast.failure ? "showing a failure" : "showing a success");
}

} // namespace pellix::app
