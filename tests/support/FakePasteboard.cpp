/*
 * Implements the in-memory clipboard. Each overridden call first appends its name to `calls`, then
 * reads or changes `copiedUrls` and `representations`; text() reads the plain-text entry without
 * being logged.
 */
#include "tests/support/FakePasteboard.hpp"

namespace pellix::testing {

std::vector<std::string> FakePasteboard::urls() {
    calls.emplace_back("urls");
    return copiedUrls;
}

std::optional<Bytes> FakePasteboard::data(std::string_view mimeType) {
    calls.push_back("data " + std::string(mimeType));
    // An unknown MIME type gives nullopt, but the lookup is still logged.
    const auto found = representations.find(mimeType);
    if (found == representations.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Empties the contents but keeps the call log, so tests still see the clear among later calls.
void FakePasteboard::clear() {
    calls.emplace_back("clear");
    copiedUrls.clear();
    representations.clear();
}

void FakePasteboard::setString(std::string_view text) {
    calls.emplace_back("setString");
    // insert_or_assign replaces any earlier text instead of keeping it.
    representations.insert_or_assign(std::string(textType), Bytes(text));
}

std::optional<std::string> FakePasteboard::text() const {
    const auto found = representations.find(textType);
    if (found == representations.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace pellix::testing
