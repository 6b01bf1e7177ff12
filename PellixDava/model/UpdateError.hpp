#pragma once

#include <stdexcept>

namespace pellix::app {

// Why an update check or an install did not go through; what() is a sentence for the user.
class UpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace pellix::app
