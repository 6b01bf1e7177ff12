/*
 * Turns the feed's JSON text into an UpdateFeed, or throws UpdateError with a sentence naming the
 * first problem found. parse reads the five required text fields and the optional notes and page,
 * then checks size, the version and build pair, the url's scheme and the sha256 form, in that
 * order. Every rejection goes through malformed(), which never returns.
 */
#include "PellixDava/model/UpdateFeed.hpp"

#include "PellixDava/model/ReleaseVersion.hpp"
#include "PellixDava/model/UpdateError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pellix::app {

namespace {

using nlohmann::json;

[[noreturn]] void malformed(const std::string& detail) {
    throw UpdateError("The update information is malformed: " + detail + ".");
}

// A missing optional key gives an empty string, but a present key that is not a string fails even
// when it is optional.
std::string text(const json& document, const char* name, bool required = true) {
    const auto found = document.find(name);
    if (found == document.end()) {
        if (required) {
            malformed(std::string("\"") + name + "\" is missing");
        }
        return {};
    }
    if (!found->is_string()) {
        malformed(std::string("\"") + name + "\" is not a text");
    }
    return found->get<std::string>();
}

bool isLowerHex(const std::string& value) {
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

UpdateFeed UpdateFeed::parse(std::string_view document) {
    // With exceptions turned off, text that is not JSON yields a discarded value instead of
    // throwing, so it gets the same message as a non-object.
    const json parsed = json::parse(document, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        malformed("it is not a JSON object");
    }
    UpdateFeed feed;
    feed.version = text(parsed, "version");
    feed.build = text(parsed, "build");
    feed.url = text(parsed, "url");
    feed.sha256 = text(parsed, "sha256");
    feed.signature = text(parsed, "signature");
    feed.notes = text(parsed, "notes", false);
    feed.page = text(parsed, "page", false);
    const auto size = parsed.find("size");
    // The type test runs before get, so 12.5 or "12" is rejected rather than converted, and 0
    // fails the positive test.
    if (size == parsed.end() || !size->is_number_integer() || size->get<std::int64_t>() <= 0) {
        malformed("\"size\" is not a positive whole number");
    }
    feed.size = size->get<std::int64_t>();
    if (feed.version.empty()) {
        malformed("\"version\" is empty");
    }
    try {
        ReleaseVersion::parse(feed.version, feed.build);
    } catch (const UpdateError&) {
        malformed(std::string("\"version\" and \"build\" must be dotted numbers such as 1.4.2 "
                              "and 212, not \"") +
                  feed.version + "\" and \"" + feed.build + "\"");
    }
    // rfind starting at position 0 can only match at the start, so this is a prefix test.
    if (feed.url.rfind("https://", 0) != 0 && feed.url.rfind("http://", 0) != 0) {
        malformed("\"url\" is not an http or https address");
    }
    if (feed.sha256.size() != 64 || !isLowerHex(feed.sha256)) {
        malformed("\"sha256\" is not 64 lower-case hex digits");
    }
    return feed;
}

} // namespace pellix::app
