/*
 * Records each request, then hands out the front scripted answer. When none are left it returns a
 * default Answer.
 */
#include "tests/support/app/FakeMoveAlert.hpp"

namespace pellix::testing {

app::MoveAlert::Answer FakeMoveAlert::run(const Request& request) {
    shown.push_back(request);
    if (answers.empty()) {
        return {};
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace pellix::testing
