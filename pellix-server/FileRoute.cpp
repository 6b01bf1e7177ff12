/*
 * Serves and deletes stored files by their /f/<id>/<name> address. Both routes go through lookUp,
 * which parses the path and accepts only a live index row whose stored name matches as well. get
 * then opens the blob, narrows it to at most one requested range, and sets headers that keep
 * uploads from acting as pages on this origin. remove checks the uploader's key, then drops the
 * index row and then the blob. Every HttpRefusal thrown inside a route becomes its answer through
 * Responses::refusal.
 */
#include "pellix-server/FileRoute.hpp"

#include "pellix-server/ByteRange.hpp"
#include "pellix-server/FileNames.hpp"
#include "pellix-server/HttpRefusal.hpp"
#include "pellix-server/Responses.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pellix::server {

namespace {

// The same 404 covers a malformed path, an unknown id, a wrong name and an expired file, so the
// answer does not tell these cases apart.
HttpRefusal noSuchFile() {
    return HttpRefusal(404, "There is no such file here: it may have expired or been deleted.");
}

} // namespace

bool FileRoute::safeInline(const std::string& mediaType) {
    const auto startsWith = [&](std::string_view prefix) {
        return mediaType.compare(0, prefix.size(), prefix) == 0;
    };
    // Checked before the prefixes, because it would otherwise pass as image/.
    if (mediaType == "image/svg+xml") {
        return false;
    }
    return startsWith("image/") || startsWith("video/") || startsWith("audio/") ||
           mediaType == "text/plain";
}

FileRecord FileRoute::lookUp(const HttpRequest& request) const {
    // "/f/<id>/<name>", the id in letters and digits.
    static constexpr std::string_view prefix = "/f/";
    const std::string_view path = request.path;
    const auto slash = path.find('/', prefix.size());
    // Rejects a missing prefix, no slash after the id, an empty id ("/f//x") and an empty name
    // ("/f/abc/"). Example: in "/f/abc/x.txt" the slash is at 6, so id is "abc" and name is
    // "x.txt".
    if (path.substr(0, prefix.size()) != prefix || slash == std::string_view::npos ||
        slash == prefix.size() || slash + 1 == path.size()) {
        throw noSuchFile();
    }
    const std::string id(path.substr(prefix.size(), slash - prefix.size()));
    const std::string_view name = path.substr(slash + 1);
    for (const char c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            throw noSuchFile();
        }
    }
    auto file = state_.files.find(id);
    // The name must match exactly, so knowing the id alone does not reach the file.
    if (!file || file->name != name || file->expired(state_.clock.now())) {
        throw noSuchFile();
    }
    return *file;
}

HttpAnswer FileRoute::get(const HttpRequest& request) const {
    try {
        const FileRecord file = lookUp(request);
        // Opened before answering: a delete that lands while the bytes go out removes the
        // name, not the bytes this reader already holds.
        const int fd = ::open(state_.blobs.path(file.id).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            throw noSuchFile();
        }
        HttpAnswer answer;
        answer.file = std::make_shared<FileSlice>(fd, 0, file.sizeBytes);
        // One range at most, within the file: many ranges could repeat the file many times
        // over in one answer.
        if (const auto header = request.header("Range")) {
            const ByteRange range = ByteRange::of(*header, file.sizeBytes);
            if (range.kind == ByteRange::Kind::unsatisfiable) {
                HttpAnswer refused = Responses::refusal(HttpRefusal(
                    416, "The range asked for starts past the end of the file, which has " +
                             std::to_string(file.sizeBytes) + " bytes."));
                refused.setHeader("Content-Range", "bytes */" + std::to_string(file.sizeBytes));
                return refused;
            }
            // Any other kind of range leaves the whole file at status 200. Example: first 100 and
            // last 199 of a 1000-byte file send 100 bytes with "bytes 100-199/1000".
            if (range.kind == ByteRange::Kind::part) {
                answer.status = 206;
                answer.file->offset = range.first;
                answer.file->length = range.last - range.first + 1;
                answer.setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                      std::to_string(range.last) + "/" +
                                                      std::to_string(file.sizeBytes));
            }
        }
        // An empty type is served as opaque bytes, which safeInline never shows in place.
        std::string type = file.mediaType.empty() ? "application/octet-stream" : file.mediaType;
        const bool inlineShown = safeInline(type);
        // The charset is added after the inline check, which compares against the bare type.
        if (type == "text/plain") {
            type += "; charset=utf-8";
        }
        answer.setHeader("Content-Type", type);
        answer.setHeader("Accept-Ranges", "bytes");
        answer.setHeader("X-Content-Type-Options", "nosniff");
        // Even a download opened by hand gets no scripts and no origin of its own.
        answer.setHeader("Content-Security-Policy", "sandbox");
        // "attachment" is ten characters, so substr(10) keeps the "; filename=..." parameters and
        // only the disposition becomes "inline".
        answer.setHeader("Content-Disposition",
                         inlineShown ? "inline" + FileNames::attachment(file.name).substr(10)
                                     : FileNames::attachment(file.name));
        return answer;
    } catch (const HttpRefusal& refusal) {
        return Responses::refusal(refusal);
    }
}

HttpAnswer FileRoute::remove(const HttpRequest& request) const {
    try {
        // The key is checked before the path, so a request without one gets 401 whichever file it
        // names.
        const auto key = state_.keyOf(request);
        if (!key) {
            throw HttpRefusal(401, "Deleting a file needs the key it was uploaded with, sent as "
                                   "\"Authorization: Bearer KEY\".");
        }
        const FileRecord file = lookUp(request);
        // A file with no keyId never equals a key's id, so keyless uploads always take the 403
        // branch.
        if (file.keyId != key->id) {
            throw HttpRefusal(403, file.keyId ? "That file was uploaded with another key, so "
                                                "this key cannot delete it."
                                              : "That file was uploaded without a key, so no "
                                                "key can delete it; it goes when it expires.");
        }
        // The index row is removed before the blob, so lookUp stops finding the file before its
        // bytes go.
        state_.files.remove(file.id);
        state_.blobs.remove(file.id);
        HttpAnswer answer;
        answer.status = 204;
        return answer;
    } catch (const HttpRefusal& refusal) {
        return Responses::refusal(refusal);
    }
}

} // namespace pellix::server
