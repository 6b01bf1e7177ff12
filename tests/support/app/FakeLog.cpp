/*
 * Log that stores each category and message as a LogLine. Lines print as "category: message" in
 * test output.
 */
#include "tests/support/app/FakeLog.hpp"

namespace pellix::testing {

std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << line.category << ": " << line.message;
}

void FakeLog::write(std::string_view category, const std::string& message) {
    lines.push_back({std::string(category), message});
}

} // namespace pellix::testing
