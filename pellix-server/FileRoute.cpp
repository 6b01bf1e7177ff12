#include "pellix-server/FileRoute.hpp"

#include "pellix-server/ByteRange.hpp"
#include "pellix-server/FileNames.hpp"
#include "pellix-server/HttpRefusal.hpp"
#include "pellix-server/Responses.hpp"

#include <httplib.h>

#include <array>
#include <fstream>
#include <memory>

namespace pellix::server {

bool FileRoute::safeInline(const std::string& mediaType) {
    const auto startsWith = [&](std::string_view prefix) {
        return mediaType.compare(0, prefix.size(), prefix) == 0;
    };
    if (mediaType == "image/svg+xml") {
        return false;
    }
    return startsWith("image/") || startsWith("video/") || startsWith("audio/") ||
           mediaType == "text/plain";
}

FileRecord FileRoute::lookUp(const httplib::Request& request) const {
    const std::string id = request.matches[1];
    const std::string name = request.matches[2];
    auto file = state_.files.find(id);
    if (!file || file->name != name || file->expired(state_.clock.now())) {
        throw HttpRefusal(404, "There is no such file here: it may have expired or been "
                               "deleted.");
    }
    return *file;
}

void FileRoute::get(const httplib::Request& request, httplib::Response& response) const {
    try {
        const FileRecord file = lookUp(request);
        // Opened before answering: a delete that lands while the bytes go out removes the
        // name, not the bytes this reader already holds.
        auto stream = std::make_shared<std::ifstream>(state_.blobs.path(file.id), std::ios::binary);
        if (!*stream) {
            throw HttpRefusal(404, "There is no such file here: it may have expired or been "
                                   "deleted.");
        }
        // One range at most, within the file: cpp-httplib would otherwise answer every range
        // asked for, however many, and an impossible Content-Range past the end.
        auto& ranges = const_cast<httplib::Request&>(request).ranges;
        ranges.clear();
        if (request.has_header("Range")) {
            const ByteRange range =
                ByteRange::of(request.get_header_value("Range"), file.sizeBytes);
            if (range.kind == ByteRange::Kind::unsatisfiable) {
                response.set_header("Content-Range", "bytes */" + std::to_string(file.sizeBytes));
                throw HttpRefusal(416, "The range asked for starts past the end of the file, "
                                       "which has " +
                                           std::to_string(file.sizeBytes) + " bytes.");
            }
            if (range.kind == ByteRange::Kind::part) {
                ranges.emplace_back(range.first, range.last);
            }
        }
        std::string type = file.mediaType.empty() ? "application/octet-stream" : file.mediaType;
        const bool inlineShown = safeInline(type);
        if (type == "text/plain") {
            type += "; charset=utf-8";
        }
        response.set_header("X-Content-Type-Options", "nosniff");
        // Even a download opened by hand gets no scripts and no origin of its own.
        response.set_header("Content-Security-Policy", "sandbox");
        response.set_header("Content-Disposition",
                            inlineShown ? "inline" + FileNames::attachment(file.name).substr(10)
                                        : FileNames::attachment(file.name));
        response.set_content_provider(
            static_cast<std::size_t>(file.sizeBytes), type,
            [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::array<char, 64 * 1024> buffer{};
                stream->clear();
                stream->seekg(static_cast<std::streamoff>(offset));
                const auto wanted = std::min(length, buffer.size());
                stream->read(buffer.data(), static_cast<std::streamsize>(wanted));
                const auto got = stream->gcount();
                if (got <= 0) {
                    return false;
                }
                return sink.write(buffer.data(), static_cast<std::size_t>(got));
            });
    } catch (const HttpRefusal& refusal) {
        Responses::refuse(response, refusal);
    }
}

void FileRoute::remove(const httplib::Request& request, httplib::Response& response) const {
    try {
        const auto key = state_.keyOf(request);
        if (!key) {
            throw HttpRefusal(401, "Deleting a file needs the key it was uploaded with, sent as "
                                   "\"Authorization: Bearer KEY\".");
        }
        const FileRecord file = lookUp(request);
        if (file.keyId != key->id) {
            throw HttpRefusal(403, file.keyId ? "That file was uploaded with another key, so "
                                                "this key cannot delete it."
                                              : "That file was uploaded without a key, so no "
                                                "key can delete it; it goes when it expires.");
        }
        state_.files.remove(file.id);
        state_.blobs.remove(file.id);
        response.status = 204;
    } catch (const HttpRefusal& refusal) {
        Responses::refuse(response, refusal);
    }
}

} // namespace pellix::server
