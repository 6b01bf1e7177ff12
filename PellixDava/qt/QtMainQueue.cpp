#include "PellixDava/qt/QtMainQueue.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QTimerEvent>

#include <climits>
#include <cmath>

namespace pellix::app {

namespace {

class QtTimer final : public Timer {
  public:
    QtTimer(QtMainQueue& queue, int id, std::uint64_t serial)
        : queue_(&queue), id_(id), serial_(serial) {}

    void cancel() override {
        if (queue_) {
            queue_->cancel(id_, serial_);
        }
    }

  private:
    QPointer<QtMainQueue> queue_;
    int id_;
    std::uint64_t serial_;
};

// Whole milliseconds, rounded up so that a job never runs before its moment.
int milliseconds(MainQueue::Duration delay) {
    const double ms = std::ceil(delay.count() * 1000.0);
    if (!(ms > 0)) {
        return 0;
    }
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

} // namespace

// An upload, a delete and a key check may all be under way at once, whatever the number of
// cores: none of them waits for another.
QtMainQueue::QtMainQueue() {
    pool_.setMaxThreadCount(4);
}

QtMainQueue::~QtMainQueue() {
    pool_.waitForDone();
}

void QtMainQueue::post(Job job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

std::shared_ptr<Timer> QtMainQueue::after(Duration delay, Job job) {
    const int id = startTimer(milliseconds(delay), Qt::PreciseTimer);
    const std::uint64_t serial = ++serial_;
    timers_[id] = Pending{serial, std::move(job)};
    return std::make_shared<QtTimer>(*this, id, serial);
}

void QtMainQueue::background(Job work, Job done) {
    pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        post(std::move(done));
    });
}

void QtMainQueue::cancel(int timerId, std::uint64_t serial) {
    const auto it = timers_.find(timerId);
    if (it == timers_.end() || it->second.serial != serial) {
        return;
    }
    killTimer(timerId);
    timers_.erase(it);
}

void QtMainQueue::timerEvent(QTimerEvent* event) {
    const auto it = timers_.find(event->timerId());
    if (it == timers_.end()) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(it->first);
    const Job job = std::move(it->second.job);
    timers_.erase(it);
    job();
}

} // namespace pellix::app
