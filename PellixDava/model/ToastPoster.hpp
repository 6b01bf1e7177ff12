#pragma once

#include <string>

namespace pellix::app {

// Shows a short floating notice, replacing the one on screen.
class ToastPoster {
  public:
    virtual ~ToastPoster() = default;
    virtual void post(const std::string& title, const std::string& body, bool failure) = 0;
};

} // namespace pellix::app
