#pragma once

#include "PellixKit/base/FileDescriptor.hpp"

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace pellix::app {

// Turns SIGTERM and SIGINT into a call on the main thread, so that the application can end
// its event loop and shut down in order. The handler only writes a byte to a pipe that the
// event loop watches. One at a time per process; the previous handlers come back with it.
class QuitSignals {
  public:
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void drain();

    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> onSignal_;
};

} // namespace pellix::app
