#pragma once

#include <chrono>
#include <string>

namespace pellix {

// Binary contents travel as std::string: contiguous, length-tracked, cheap to move.
using Bytes = std::string;

// Every moment the library handles; records carry whole seconds on the wire.
using Date = std::chrono::system_clock::time_point;

} // namespace pellix
