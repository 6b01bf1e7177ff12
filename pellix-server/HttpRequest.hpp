#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellix::server {

// One request's head as the routes see it.
struct HttpRequest {
    std::string method;
    // The path as sent, without its query, and percent-decoded (empty when it does not
    // decode; such a path matches no route).
    std::string target;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string remoteAddress;

    // The first header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
    std::string headerOr(std::string_view name, std::string fallback = "") const;
    std::vector<std::string> headersNamed(std::string_view name) const;
    // Content-Length as a number; nothing when absent or not a number.
    std::optional<std::int64_t> contentLength() const;
};

} // namespace pellix::server
