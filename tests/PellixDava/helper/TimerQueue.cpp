/*
 * Runs the main queue on Qt timers, all on the application object's thread.
 */
#include "tests/PellixDava/helper/TimerQueue.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace pellix::testing {

namespace {

class QtTimer : public app::Timer {
  public:
    explicit QtTimer(QTimer* timer) : timer_(timer) {}
    void cancel() override {
        // The QPointer becomes null once the timer has deleted itself after firing, so a later
        // cancel does nothing.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

  private:
    QPointer<QTimer> timer_;
};

} // namespace

void TimerQueue::post(Job job) {
    // A zero-delay single shot runs the job on a later pass of the event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(job));
}

std::shared_ptr<app::Timer> TimerQueue::after(Duration delay, Job job) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job = std::move(job)] {
        timer->deleteLater();
        job();
    });
    // The delay is converted from seconds to rounded milliseconds, so 1.5 becomes 1500.
    timer->start(static_cast<int>(std::lround(delay.count() * 1000)));
    return std::make_shared<QtTimer>(timer);
}

void TimerQueue::background(Job work, Job done) {
    // The work runs synchronously on this thread, and the done job follows on a later loop pass.
    work();
    post(std::move(done));
}

} // namespace pellix::testing
