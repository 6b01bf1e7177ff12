#pragma once

#include "PellixDava/model/ToastPoster.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace pellix::testing {

// One toast as it was posted.
struct PostedToast {
    std::string title;
    std::string body;
    bool failure = false;

    bool operator==(const PostedToast&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PostedToast& toast);

// Records every toast posted, in order.
class FakeToastPoster : public app::ToastPoster {
  public:
    void post(const std::string& title, const std::string& body, bool failure) override;

    std::vector<PostedToast> posted;
};

} // namespace pellix::testing
