/*
 * Clock that returns the public time field, which the test sets directly.
 */
#include "tests/support/app/FakeClock.hpp"

namespace pellix::testing {

Date FakeClock::now() const {
    return time;
}

} // namespace pellix::testing
