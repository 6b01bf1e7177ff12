#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellix {

// An absolute URL with a scheme and a host. The text is kept exactly as it was given, so
// a URL the service sent is printed, stored and used again byte for byte.
class Url {
  public:
    // nullopt unless `text` is an absolute URL with scheme and host.
    static std::optional<Url> parse(std::string_view text);

    const std::string& text() const { return text_; }
    std::string scheme() const;
    std::string host() const;
    // The port written in the URL, or empty when it has none.
    std::string port() const;
    std::string path() const;

    // This URL with one path component added: a base whose path is /api gives /api/NAME,
    // and a base ending in a slash gives .../NAME. Query and fragment are dropped.
    Url appending(std::string_view component) const;

    bool operator==(const Url&) const = default;

  private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace pellix
