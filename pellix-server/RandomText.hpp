#pragma once

#include <cstddef>
#include <string>

namespace pellix::server::RandomText {

// `length` characters of [0-9A-Za-z], uniformly chosen from the system's secure generator.
std::string base62(std::size_t length);

} // namespace pellix::server::RandomText
