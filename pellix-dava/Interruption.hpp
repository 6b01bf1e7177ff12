#pragma once

#include <thread>

namespace pellix::cli {

// Ends the process cleanly on SIGINT, SIGTERM and SIGHUP: the request body of an upload in
// flight is removed from the temporary directory, then the process dies of the same
// signal, so its parent sees an interrupted program. Create it in main before any other
// thread starts: the signals are blocked in every thread and handled on one of its own.
class Interruption {
  public:
    Interruption();
    // Stops handling; the signals stay blocked until the process exits.
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

  private:
    int signals_ = -1;
    int stop_ = -1;
    std::thread handler_;
};

} // namespace pellix::cli
