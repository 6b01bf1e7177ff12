#pragma once

#include "PellixDava/model/Log.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace pellix::testing {

// One line as it was logged.
struct LogLine {
    std::string category;
    std::string message;

    bool operator==(const LogLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LogLine& line);

// Records every line written, in order.
class FakeLog : public app::Log {
  public:
    void write(std::string_view category, const std::string& message) override;

    std::vector<LogLine> lines;
};

} // namespace pellix::testing
