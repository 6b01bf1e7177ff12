#include "tests/support/app/FakeLoginItem.hpp"

namespace pellix::testing {

FakeLoginItem::Status FakeLoginItem::status() const {
    return current;
}

bool FakeLoginItem::enable() {
    ++enables;
    if (failing) {
        return false;
    }
    current = Status::enabled;
    return true;
}

bool FakeLoginItem::disable() {
    ++disables;
    if (failing) {
        return false;
    }
    current = Status::notRegistered;
    return true;
}

} // namespace pellix::testing
