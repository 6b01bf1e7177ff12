#pragma once

#include "PellixDava/model/MainQueue.hpp"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <map>

namespace pellix::app {

// The main queue on Qt's event loop. Jobs posted from any thread arrive as queued calls on
// this object, which lives on the main thread; delayed jobs are precise timers of it;
// background work runs on a pool of its own.
class QtMainQueue final : public QObject, public MainQueue {
  public:
    QtMainQueue();
    // Waits for background work still running; the jobs it then posts are dropped.
    ~QtMainQueue() override;

    void post(Job job) override;
    std::shared_ptr<Timer> after(Duration delay, Job job) override;
    void background(Job work, Job done) override;

    // Called off by a timer handle on the main thread; a handle from an earlier timer that
    // had the same id does nothing.
    void cancel(int timerId, std::uint64_t serial);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Pending {
        std::uint64_t serial = 0;
        Job job;
    };

    std::map<int, Pending> timers_;
    std::uint64_t serial_ = 0;
    QThreadPool pool_;
};

} // namespace pellix::app
