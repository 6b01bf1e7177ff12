#pragma once

#include "PellixKit/net/Url.hpp"

namespace pellix::app {

// Opens a link with the desktop's default handler; a link that cannot be opened is ignored.
class Browser {
  public:
    virtual ~Browser() = default;
    virtual void open(const Url& url) = 0;
};

} // namespace pellix::app
