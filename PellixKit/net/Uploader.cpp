#include "PellixKit/net/Uploader.hpp"

#include "PellixKit/base/FileDescriptor.hpp"

#include "PellixKit/records/JsonFields.hpp"
#include "PellixKit/net/MediaTypes.hpp"
#include "PellixKit/records/RecordError.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace pellix {

namespace {

constexpr std::string_view crlf = "\r\n";

// A random (version 4) UUID in its canonical upper-case form, 8-4-4-4-12 hex digits.
std::string randomUuid() {
    std::array<unsigned char, 16> bytes{};
    if (::getentropy(bytes.data(), bytes.size()) != 0) {
        throw std::system_error(errno, std::system_category(), "getentropy");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Quotes and backslashes would end or escape the quoted filename, line breaks the header.
std::string cleanedName(const std::string& name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (const char c : name) {
        if (c == '\\' || c == '"') {
            cleaned += '_';
        } else if (c != '\r' && c != '\n') {
            cleaned += c;
        }
    }
    return cleaned;
}

std::string partHead(std::string_view boundary, const Payload& payload) {
    std::string head;
    head.append("--").append(boundary).append(crlf);
    head.append("Content-Disposition: form-data; name=\"file\"; filename=\"");
    head.append(cleanedName(payload.name)).append("\"").append(crlf);
    head.append("Content-Type: ").append(Uploader::mediaType(payload.name));
    head.append(crlf).append(crlf);
    return head;
}

iovec piece(std::string_view bytes) {
    return iovec{const_cast<char*>(bytes.data()), bytes.size()};
}

// Writes every piece, in order, straight from where it lies.
void writeAll(int fd, std::vector<iovec> pieces, const std::filesystem::path& path) {
    std::size_t next = 0;
    while (next < pieces.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
        const ssize_t written = ::writev(fd, &pieces[next], count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::system_category(), path.string());
        }
        auto left = static_cast<std::size_t>(written);
        while (next < pieces.size() && left >= pieces[next].iov_len) {
            left -= pieces[next].iov_len;
            ++next;
        }
        if (left > 0) {
            pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
            pieces[next].iov_len -= left;
        }
    }
}

nlohmann::json parsedBody(const Bytes& body) {
    if (body.empty()) {
        throw RecordError("the answer is empty");
    }
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        throw RecordError("the answer is not JSON");
    }
    return json;
}

// The body of a successful upload.
struct Answer {
    std::vector<StoredFile> files;

    static Answer fromJson(const nlohmann::json& json) {
        const JsonFields fields(json, {});
        const nlohmann::json& list = fields.array("files");
        Answer answer;
        answer.files.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            answer.files.push_back(
                StoredFile::fromJson(list[i], "files[" + std::to_string(i) + "]"));
        }
        return answer;
    }
};

// The body of a refused request.
struct Refusal {
    std::string error;

    static Refusal fromJson(const nlohmann::json& json) {
        return Refusal{JsonFields(json, {}).text("error")};
    }
};

template <typename Record> Record decoded(const Bytes& body) {
    try {
        return Record::fromJson(parsedBody(body));
    } catch (const RecordError& error) {
        throw UploadError::unreadable(error.what());
    }
}

HttpResponse send(const std::function<HttpResponse()>& call) {
    try {
        return call();
    } catch (const TransportError& error) {
        throw UploadError::unreachable(error.what());
    }
}

} // namespace

Uploader::Uploader(Url host, std::optional<std::string> token, std::shared_ptr<HttpSession> session)
    : host_(std::move(host)), token_(std::move(token)), session_(std::move(session)) {}

std::vector<StoredFile> Uploader::upload(const std::vector<Payload>& payloads,
                                         const std::optional<std::string>& expiresIn,
                                         const Progress& onProgress) const {
    if (payloads.empty()) {
        throw UploadError::nothingToSend();
    }
    const std::string boundary = "pellix-shot-" + randomUuid();
    // Removed when this call ends, whatever the outcome.
    const TempFile body = write(payloads, boundary);

    HttpRequest request;
    request.method = "POST";
    request.url = host_.appending("upload").text();
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    if (token_) {
        request.headers.emplace_back("Authorization", "Bearer " + *token_);
    }
    if (expiresIn) {
        request.headers.emplace_back("X-Expires-In", *expiresIn);
    }
    const HttpResponse response =
        send([&] { return session_->upload(request, body.path(), onProgress); });
    if (response.status == 201) {
        return decoded<Answer>(response.body).files;
    }
    throw UploadError::refused(response.status, reason(response.body, response.status));
}

Standing Uploader::check() const {
    if (!token_) {
        throw UploadError::refused(401, "There is no key to check.");
    }
    HttpRequest request;
    request.url = host_.appending("stats").text();
    request.headers.emplace_back("Authorization", "Bearer " + *token_);
    const HttpResponse response = send([&] { return session_->data(request); });
    if (response.status == 200) {
        return decoded<Standing>(response.body);
    }
    throw UploadError::refused(response.status, reason(response.body, response.status));
}

PublicLimits Uploader::limits() const {
    HttpRequest request;
    request.url = host_.appending("limits").text();
    const HttpResponse response = send([&] { return session_->data(request); });
    if (response.status == 200) {
        return decoded<PublicLimits>(response.body);
    }
    throw UploadError::refused(response.status, reason(response.body, response.status));
}

void Uploader::deleteFile(const Url& url) const {
    if (!token_) {
        throw UploadError::refused(401, "Deleting needs a key. Add one in Settings.");
    }
    HttpRequest request;
    request.method = "DELETE";
    request.url = url.text();
    request.headers.emplace_back("Authorization", "Bearer " + *token_);
    const HttpResponse response = send([&] { return session_->data(request); });
    if (response.status == 204 || response.status == 404) {
        return;
    }
    throw UploadError::refused(response.status, reason(response.body, response.status));
}

TempFile Uploader::write(const std::vector<Payload>& payloads, std::string_view boundary) {
    const std::filesystem::path path =
        TempFile::directory() / ("pellix-shot-" + randomUuid() + ".multipart");
    // Owned before it exists, so an interrupted run never misses it; a failure from here on
    // removes the partial copy again.
    TempFile owned(path);
    // One exclusive step, readable by the user alone: the body holds the user's files.
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        const int error = errno;
        // Whatever stands at that name is not ours to remove.
        owned.release();
        throw std::system_error(error, std::system_category(), path.string());
    }

    std::vector<std::string> heads;
    heads.reserve(payloads.size());
    std::vector<iovec> pieces;
    pieces.reserve(payloads.size() * 3 + 1);
    for (const auto& payload : payloads) {
        heads.push_back(partHead(boundary, payload));
        pieces.push_back(piece(heads.back()));
        pieces.push_back(piece(payload.data));
        pieces.push_back(piece(crlf));
    }
    const std::string closing = "--" + std::string(boundary) + "--" + std::string(crlf);
    pieces.push_back(piece(closing));
    writeAll(file.get(), std::move(pieces), path);
    if (file.close() != 0 && errno != EINTR) {
        throw std::system_error(errno, std::system_category(), path.string());
    }
    return owned;
}

std::string Uploader::mediaType(std::string_view name) {
    return MediaTypes::forName(name);
}

std::string Uploader::reason(const Bytes& body, long status) {
    try {
        std::string error = Refusal::fromJson(parsedBody(body)).error;
        if (!error.empty()) {
            return error;
        }
    } catch (const RecordError&) {
        // Not the service's own words; the status speaks instead.
    }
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
