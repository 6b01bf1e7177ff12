/*
 * Looks up the request head's headers by name, ignoring case, and reads Content-Length strictly as
 * a non-negative decimal number.
 */
#include "pellix-server/HttpRequest.hpp"

#include <charconv>
#include <strings.h>

namespace pellix::server {

namespace {

bool sameName(const std::string& a, std::string_view b) {
    // Lengths are compared first, so strncasecmp checks every byte and "Host" never matches
    // "Hostname".
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), b.size()) == 0;
}

} // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string HttpRequest::headerOr(std::string_view name, std::string fallback) const {
    return header(name).value_or(std::move(fallback));
}

// All values of that name in arrival order; empty when there are none.
std::vector<std::string> HttpRequest::headersNamed(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            values.push_back(value);
        }
    }
    return values;
}

std::optional<std::int64_t> HttpRequest::contentLength() const {
    const auto text = header("Content-Length");
    if (!text) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Rejects overflow, trailing text ("12 " or "12,12") and negative values; from_chars also
    // takes no leading plus or space, so "+5" fails too.
    if (error != std::errc{} || end != text->data() + text->size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace pellix::server
