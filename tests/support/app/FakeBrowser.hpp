#pragma once

#include "PellixDava/model/Browser.hpp"

#include <string>
#include <vector>

namespace pellix::testing {

// Records the links it was asked to open, as text, in order.
class FakeBrowser : public app::Browser {
  public:
    void open(const Url& url) override;

    std::vector<std::string> opened;
};

} // namespace pellix::testing
