#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellix::cli {

// The command line, read left to right by exact comparison of whole arguments. There is no
// "--" terminator and no attached or combined form: anything else that begins with "-" is
// an unknown option, and the first error ends the reading.
struct Arguments {
    enum class Action { upload, help, version, fail };

    Action action = Action::upload;
    bool markdown = false;
    bool copy = true;
    // The argument after the last "--expires", whatever it is.
    std::optional<std::string> expiry;
    std::vector<std::string> paths;
    // The complaint when action is fail.
    std::string error;

    // `arguments` without the program's name.
    static Arguments parse(const std::vector<std::string>& arguments);

    bool operator==(const Arguments&) const = default;
};

} // namespace pellix::cli
