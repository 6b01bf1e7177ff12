/*
 * Polls `done` between rounds of Qt event processing, each capped at 20 ms with WaitForMoreEvents
 * also passed, and returns false once `patience` has run out with `done` still false.
 */
#include "tests/PellixDava/EventLoopWait.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace pellix::app::testing {

bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace pellix::app::testing
