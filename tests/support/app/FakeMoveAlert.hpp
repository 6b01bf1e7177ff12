#pragma once

#include "PellixDava/model/MoveAlert.hpp"

#include <deque>
#include <vector>

namespace pellix::testing {

// Records every alert and answers with the next scripted answer; with none left, with the
// first button and the box unticked.
class FakeMoveAlert : public app::MoveAlert {
  public:
    Answer run(const Request& request) override;

    std::deque<Answer> answers;
    std::vector<Request> shown;
};

} // namespace pellix::testing
