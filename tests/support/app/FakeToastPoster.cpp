/*
 * Keeps each posted toast with its failure flag. A toast prints as failure "title" / "body", with
 * the failure prefix only when the flag is set.
 */
#include "tests/support/app/FakeToastPoster.hpp"

namespace pellix::testing {

std::ostream& operator<<(std::ostream& out, const PostedToast& toast) {
    return out << (toast.failure ? "failure " : "") << '"' << toast.title << "\" / \"" << toast.body
               << '"';
}

void FakeToastPoster::post(const std::string& title, const std::string& body, bool failure) {
    posted.push_back({title, body, failure});
}

} // namespace pellix::testing
