#include "PellixKit/net/Url.hpp"

#include "PellixKit/base/Utf8.hpp"
#include "PellixKit/net/internal/CurlHandles.hpp"

namespace pellix {

namespace {

UrlHandle parsed(const std::string& text) {
    UrlHandle handle(curl_url());
    if (!handle) {
        throw std::bad_alloc();
    }
    // Non-ASCII and spaces are accepted as they stand, as a browser would take a link.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return nullptr;
    }
    return handle;
}

std::string part(const std::string& text, CURLUPart which) {
    const UrlHandle handle = parsed(text);
    if (!handle) {
        return {};
    }
    char* value = nullptr;
    if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || value == nullptr) {
        return {};
    }
    const CurlText owned(value);
    return owned.get();
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    std::string owned(text);
    // A link is printed and copied as it stands: it may hold nothing that steers a terminal.
    if (owned.empty() || Utf8::withControlsReplaced(owned) != owned) {
        return std::nullopt;
    }
    const UrlHandle handle = parsed(owned);
    if (!handle) {
        return std::nullopt;
    }
    char* host = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return std::nullopt;
    }
    const CurlText hostText(host);
    if (*hostText == '\0') {
        return std::nullopt;
    }
    // libcurl guesses a scheme for "example.com/x"; only a URL that names one is absolute.
    const auto colon = owned.find(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = owned[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) {
            return std::nullopt;
        }
    }
    return Url(std::move(owned));
}

std::string Url::scheme() const {
    return part(text_, CURLUPART_SCHEME);
}
std::string Url::host() const {
    return part(text_, CURLUPART_HOST);
}
std::string Url::port() const {
    return part(text_, CURLUPART_PORT);
}
std::string Url::path() const {
    return part(text_, CURLUPART_PATH);
}

Url Url::appending(std::string_view component) const {
    std::string base = text_;
    const auto cut = base.find_first_of("?#");
    if (cut != std::string::npos) {
        base.erase(cut);
    }
    // "http://host" has an empty path: the component still goes after one slash.
    const auto authorityStart = base.find("://");
    const bool hasPath = authorityStart != std::string::npos &&
                         base.find('/', authorityStart + 3) != std::string::npos;
    if (!hasPath || base.back() != '/') {
        base += '/';
    }
    base += component;
    return Url(std::move(base));
}

} // namespace pellix
