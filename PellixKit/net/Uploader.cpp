#include "PellixKit/net/Uploader.hpp"

#include "PellixKit/net/MultipartWriter.hpp"
#include "PellixKit/records/JsonFields.hpp"
#include "PellixKit/records/RecordError.hpp"

#include <nlohmann/json.hpp>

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
    const MultipartWriter writer;
    // Removed when this call ends, whatever the outcome.
    const TempFile body = writer.write(payloads);

    HttpRequest request;
    request.method = "POST";
    request.url = host_.appending("upload").text();
    request.headers.emplace_back("Content-Type", writer.contentType());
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
    throw UploadError::refused(response.status, refusalReason(response.body, response.status));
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
    throw UploadError::refused(response.status, refusalReason(response.body, response.status));
}

PublicLimits Uploader::limits() const {
    HttpRequest request;
    request.url = host_.appending("limits").text();
    const HttpResponse response = send([&] { return session_->data(request); });
    if (response.status == 200) {
        return decoded<PublicLimits>(response.body);
    }
    throw UploadError::refused(response.status, refusalReason(response.body, response.status));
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
    throw UploadError::refused(response.status, refusalReason(response.body, response.status));
}

} // namespace pellix
