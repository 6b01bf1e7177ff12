#pragma once

#include "PellixDava/model/LoginItem.hpp"

namespace pellix::testing {

// A login item whose status the test sets; enable() and disable() move it, or fail and leave
// it alone while `failing` is true.
class FakeLoginItem : public app::LoginItem {
  public:
    Status status() const override;
    bool enable() override;
    bool disable() override;

    Status current = Status::notRegistered;
    bool failing = false;
    // How many times enable() and disable() were called, failed calls included.
    int enables = 0;
    int disables = 0;

  private:
    bool change(Status to, int& calls);
};

} // namespace pellix::testing
