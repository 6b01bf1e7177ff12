/*
 * Turns clipboard contents into upload payloads. Copied file URLs are reduced to local paths and
 * memory-mapped. Failing that, a copied image is taken as PNG, converting TIFF when needed, and
 * named by the local time. anything prefers files over an image, so the pasteboard is asked for
 * image data only when no copied file could be read.
 */
#include "PellixKit/clipboard/Clipboard.hpp"

#include "PellixKit/base/Ascii.hpp"
#include "PellixKit/base/MappedFile.hpp"

#include "PellixKit/clipboard/internal/PngConversion.hpp"
#include "PellixKit/net/PercentEncoding.hpp"

#include <ctime>
#include <memory>

namespace pellix::Clipboard {

std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url) {
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size() ||
        !Ascii::equalsIgnoringCase(url.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    // Query and fragment are cut before percent-decoding, so an encoded %3F stays part of the
    // path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        // A file on another machine would mean fetching it over the network.
        if (!host.empty() && !Ascii::equalsIgnoringCase(host, "localhost")) {
            return std::nullopt;
        }
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    auto decoded = PercentEncoding::decode(rest);
    // A path cannot hold a NUL.
    if (!decoded || decoded->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*decoded));
}

std::optional<Payload> payload(const std::filesystem::path& path) {
    auto file = MappedFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    // The mapping is held through a shared pointer, so every copy of the payload reads the same
    // mapped bytes.
    return Payload{path.filename().string(),
                   Contents(std::make_shared<const MappedFile>(std::move(*file)))};
}

std::optional<Payload> payload(std::string_view url) {
    const auto path = pathOfFileUrl(url);
    if (!path) {
        return std::nullopt;
    }
    return payload(*path);
}

std::vector<Payload> files(Pasteboard& pasteboard) {
    std::vector<Payload> result;
    for (const std::string& url : pasteboard.urls()) {
        if (auto read = payload(std::string_view(url))) {
            result.push_back(std::move(*read));
        }
    }
    return result;
}

std::optional<Payload> image(Pasteboard& pasteboard, Date now) {
    std::optional<Bytes> png = pasteboard.data("image/png");
    if (!png) {
        if (const auto tiff = pasteboard.data("image/tiff")) {
            // TIFF is asked for only when no PNG is offered, and a failed conversion leaves png
            // empty.
            png = PngConversion::fromTiff(*tiff);
        }
    }
    if (!png) {
        return std::nullopt;
    }
    return Payload{name("png", now), std::move(*png)};
}

std::vector<Payload> anything(Pasteboard& pasteboard, Date now) {
    std::vector<Payload> copied = files(pasteboard);
    if (!copied.empty()) {
        return copied;
    }
    if (auto picture = image(pasteboard, now)) {
        copied.push_back(std::move(*picture));
    }
    return copied;
}

void put(std::string_view text, Pasteboard& pasteboard) {
    pasteboard.clear();
    pasteboard.setString(text);
}

std::string name(std::string_view extension, Date at) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
    const auto moment = static_cast<std::time_t>(seconds);
    // Pick up a changed TZ; localtime_r alone need not look again.
    ::tzset();
    std::tm local{};
    char text[64];
    std::size_t length = 0;
    if (::localtime_r(&moment, &local) != nullptr) {
        length = std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    }
    // When local time cannot be formed or strftime fills nothing, the name falls back to the whole
    // seconds since the epoch, so a name is always produced.
    std::string result = length > 0 ? std::string(text, length) : std::to_string(seconds);
    result += '.';
    result += extension;
    return result;
}

} // namespace pellix::Clipboard
