/*
 * Polls `done` between rounds of Qt event processing, each round capped at 20 ms, and returns
 * false once the deadline passes with `done` still false.
 */
#include "tests/PellixDava/EventLoop.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace pellix::testing {

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace pellix::testing
