#pragma once

#include "PellixKit/clipboard/Contents.hpp"

#include <string>

namespace pellix {

// One thing to upload: the name the service is told and the whole contents.
struct Payload {
    std::string name;
    Contents data;

    bool operator==(const Payload&) const = default;
};

} // namespace pellix
