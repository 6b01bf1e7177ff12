/*
 * Builds UploadError values through one factory per kind and derives each error's user-facing text
 * once, when the error is made. refusalReason turns a refused answer's body and status into such
 * text.
 */
#include "PellixKit/net/UploadError.hpp"

#include "PellixKit/base/Utf8.hpp"

#include <nlohmann/json.hpp>

namespace pellix {

namespace {

// A refusal's reason is shown as it stands. The other kinds wrap the detail in a sentence, and
// nothingToSend ignores it.
std::string describe(UploadError::Kind kind, const std::string& detail) {
    switch (kind) {
    case UploadError::Kind::refused:
        return detail;
    case UploadError::Kind::unreachable:
        return "Could not reach the server: " + detail;
    case UploadError::Kind::unreadable:
        return "The server answered in a way this app could not read: " + detail;
    case UploadError::Kind::nothingToSend:
        return "There was nothing to upload.";
    }
    return detail;
}

} // namespace

// description_ is computed from detail_, not from the moved-from parameter. This works because
// detail_ is declared, and so initialised, before description_.
UploadError::UploadError(Kind kind, std::int64_t status, std::string detail)
    : kind_(kind), status_(status), detail_(std::move(detail)),
      description_(describe(kind_, detail_)) {}

UploadError UploadError::refused(std::int64_t status, std::string reason) {
    return {Kind::refused, status, std::move(reason)};
}

UploadError UploadError::unreachable(std::string description) {
    return {Kind::unreachable, 0, std::move(description)};
}

UploadError UploadError::unreadable(std::string description) {
    return {Kind::unreadable, 0, std::move(description)};
}

UploadError UploadError::nothingToSend() {
    return {Kind::nothingToSend, 0, {}};
}

std::string refusalReason(const Bytes& body, long status) {
    // The body is parsed without exceptions. Text that is not JSON becomes a discarded value,
    // fails is_object() and falls through to the status sentence. An empty or non-string "error"
    // falls through the same way.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object()) {
        const auto error = json.find("error");
        if (error != json.end() && error->is_string() &&
            !error->get_ref<const std::string&>().empty()) {
            // Shown as one line: nothing in it may steer a terminal or break the line.
            return Utf8::withControlsReplaced(error->get_ref<const std::string&>());
        }
    }
    // Not the service's own words; the status speaks instead.
    switch (status) {
    case 401:
        return "That key is not one this instance knows.";
    case 429:
        return "Too many uploads from here just now. Wait a minute, or add a key.";
    case 413:
        return "That file is larger than this instance, or something in front of it, will take.";
    default:
        return "The server answered " + std::to_string(status) + ".";
    }
}

} // namespace pellix
