#pragma once

namespace pellix::app {

// Whether the application starts when the user logs in.
class LoginItem {
  public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Each gives false when the change could not be made.
    virtual bool enable() = 0;
    virtual bool disable() = 0;
};

} // namespace pellix::app
