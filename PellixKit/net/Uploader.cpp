/*
 * Speaks the upload service's protocol over an HttpSession. upload, check, limits and deleteFile
 * each describe their request as an Exchange, and exchange() builds the request, sends it and
 * sorts the answer by status. Transport errors, unexpected statuses and answers that cannot be
 * decoded leave as UploadError. An upload first writes its multipart body to a temporary file,
 * which the session then sends with progress.
 */
#include "PellixKit/net/Uploader.hpp"

#include "PellixKit/net/MultipartWriter.hpp"
#include "PellixKit/records/JsonFields.hpp"
#include "PellixKit/records/RecordError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pellix {

namespace {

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

    // Entries are decoded in order into a list reserved to the array's size. Each entry receives
    // its index as a label, such as "files[2]".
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

// Turns any RecordError from parsing or decoding into UploadError::unreadable, so callers of the
// public methods see one error type for a bad answer.
template <typename Record> Record decoded(const Bytes& body) {
    try {
        return Record::fromJson(parsedBody(body));
    } catch (const RecordError& error) {
        throw UploadError::unreadable(error.what());
    }
}

// A request's body: the file it is sent from, its type and who hears how far it got.
struct FileBody {
    // These are references only, so a FileBody must not outlive the TempFile and Progress it
    // points at. upload keeps all three on its stack through the exchange.
    const TempFile& file;
    std::string contentType;
    const Progress& onProgress;
};

} // namespace

// One request of the protocol: what goes out, and which statuses answer it.
struct Uploader::Exchange {
    std::string method = "GET";
    Url url;
    // The key goes along when there is one.
    bool sendsKey = false;
    // Only the upload has a body and asks for an expiry.
    const FileBody* body = nullptr;
    std::optional<std::string> expiresIn = std::nullopt;
    // Any other status is a refusal.
    std::vector<long> succeeds{200};
};

Uploader::Uploader(Url host, std::optional<std::string> token, std::shared_ptr<HttpSession> session)
    : host_(std::move(host)), token_(std::move(token)), session_(std::move(session)) {}

std::vector<StoredFile> Uploader::upload(const std::vector<Payload>& payloads,
                                         const std::optional<std::string>& expiresIn,
                                         const Progress& onProgress) const {
    // This is checked before anything is written, so an empty call creates no temporary file.
    if (payloads.empty()) {
        throw UploadError::nothingToSend();
    }
    const MultipartWriter writer;
    // Removed when this call ends, whatever the outcome.
    const TempFile file = writer.write(payloads);
    // The Content-Type must come from the same writer that wrote the file, because each writer has
    // its own random boundary.
    const FileBody body{file, writer.contentType(), onProgress};
    const HttpResponse response = exchange({.method = "POST",
                                            .url = host_.appending("upload"),
                                            .sendsKey = true,
                                            .body = &body,
                                            .expiresIn = expiresIn,
                                            .succeeds = {201}});
    return decoded<Answer>(response.body).files;
}

Standing Uploader::check() const {
    // Without a key, the check fails as a 401 refusal before any request goes out.
    if (!token_) {
        throw UploadError::refused(401, "There is no key to check.");
    }
    const HttpResponse response = exchange({.url = host_.appending("stats"), .sendsKey = true});
    return decoded<Standing>(response.body);
}

PublicLimits Uploader::limits() const {
    return decoded<PublicLimits>(exchange({.url = host_.appending("limits")}).body);
}

void Uploader::deleteFile(const Url& url) const {
    if (!token_) {
        throw UploadError::refused(401, "Deleting needs a key. Add one in Settings.");
    }
    // A file the service no longer has counts as deleted.
    exchange({.method = "DELETE", .url = url, .sendsKey = true, .succeeds = {204, 404}});
}

HttpResponse Uploader::exchange(const Exchange& exchange) const {
    HttpRequest request;
    request.method = exchange.method;
    request.url = exchange.url.text();
    if (exchange.body) {
        request.headers.emplace_back("Content-Type", exchange.body->contentType);
    }
    if (exchange.sendsKey && token_) {
        request.headers.emplace_back("Authorization", "Bearer " + *token_);
    }
    if (exchange.expiresIn) {
        request.headers.emplace_back("X-Expires-In", *exchange.expiresIn);
    }
    HttpResponse response;
    try {
        // TransportError and AnswerTooLarge are mapped below. Other exceptions from the session
        // pass through unchanged.
        response = exchange.body ? session_->upload(request, exchange.body->file.path(),
                                                    exchange.body->onProgress)
                                 : session_->data(request);
    } catch (const TransportError& error) {
        throw UploadError::unreachable(error.what());
    } catch (const AnswerTooLarge& error) {
        throw UploadError::unreadable(error.what());
    }
    // Only the listed statuses succeed, so an upload answered 200 rather than 201 is a refusal. A
    // status of 0 gives "The server answered 0." unless the body carries an error text.
    if (std::ranges::find(exchange.succeeds, response.status) == exchange.succeeds.end()) {
        throw UploadError::refused(response.status, refusalReason(response.body, response.status));
    }
    return response;
}

} // namespace pellix
