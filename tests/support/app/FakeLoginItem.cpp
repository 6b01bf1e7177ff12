/*
 * enable and disable both go through change(). change() counts the call and, unless failing is
 * set, moves current.
 */
#include "tests/support/app/FakeLoginItem.hpp"

namespace pellix::testing {

FakeLoginItem::Status FakeLoginItem::status() const {
    return current;
}

bool FakeLoginItem::enable() {
    return change(Status::enabled, enables);
}

bool FakeLoginItem::disable() {
    return change(Status::notRegistered, disables);
}

// The count goes up before the failing check, so failed calls are counted too.
bool FakeLoginItem::change(Status to, int& calls) {
    ++calls;
    if (failing) {
        return false;
    }
    current = to;
    return true;
}

} // namespace pellix::testing
