#include "PellixDava/ui/CoalescedJob.hpp"

#include <utility>

namespace pellix::app {

// A zero-interval single-shot timer fires on the next event-loop turn. request starts it only when
// it is idle, so repeated requests merge into one run.
CoalescedJob::CoalescedJob(std::function<void()> job, QObject* parent)
    : QObject(parent), job_(std::move(job)) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { job_(); });
}

void CoalescedJob::request() {
    if (!timer_.isActive()) {
        timer_.start();
    }
}

} // namespace pellix::app
