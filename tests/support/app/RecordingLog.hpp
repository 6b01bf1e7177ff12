#pragma once

#include "PellixDava/model/Log.hpp"

#include <string>
#include <vector>

namespace pellix::testing {

// Keeps each line as "category: message".
struct RecordingLog : app::Log {
    std::vector<std::string> lines;

    void write(std::string_view category, const std::string& message) override {
        lines.push_back(std::string(category) + ": " + message);
    }
};

} // namespace pellix::testing
