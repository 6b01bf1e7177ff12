#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pellix::app {

// A modal alert with the application brought to the front: a message, a sentence or two
// below it, buttons (the first is the default; none gives a single "OK") and an optional
// check box. It returns once answered.
class MoveAlert {
  public:
    enum class Style { informational, warning };

    struct Request {
        std::string message;
        std::string informative;
        std::vector<std::string> buttons;
        // The check box's title; no box when absent. The box starts unticked.
        std::optional<std::string> checkBox;
        Style style = Style::informational;
    };

    struct Answer {
        // Index into the request's buttons; closing the alert counts as the last button.
        std::size_t button = 0;
        bool checked = false;
    };

    virtual ~MoveAlert() = default;
    virtual Answer run(const Request& request) = 0;
};

} // namespace pellix::app
