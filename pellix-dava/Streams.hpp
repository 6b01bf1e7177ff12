#pragma once

#include <functional>
#include <string_view>

namespace pellix::cli {

// Where the tool's output goes: standard output and standard error. The real ones write
// straight to the file descriptors, unbuffered, so nothing is lost when the process ends
// on a signal.
struct Streams {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;

    static Streams of(int outFd, int errFd);
};

} // namespace pellix::cli
