#pragma once

#include "PellixDava/model/Browser.hpp"

namespace pellix::app {

// Hands web links to the desktop's default browser; links of any other scheme are ignored,
// so a stored URL can never start a program or open a local file.
class QtBrowser final : public Browser {
  public:
    void open(const Url& url) override;
};

} // namespace pellix::app
