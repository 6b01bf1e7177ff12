/*
 * Browser that only appends the text of each opened link to opened.
 */
#include "tests/support/app/FakeBrowser.hpp"

namespace pellix::testing {

void FakeBrowser::open(const Url& url) {
    opened.push_back(url.text());
}

} // namespace pellix::testing
