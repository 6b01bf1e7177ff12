#pragma once

#include <stdexcept>
#include <string>

namespace pellix {

// A JSON record that does not have the expected shape. what() is a readable sentence
// naming the member and its place, e.g. "size_bytes" is missing in files[1].
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace pellix
