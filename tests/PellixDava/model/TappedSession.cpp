/*
 * Forwards each request to a CurlHttpSession made with two seconds, running beforeRequest first
 * when one is set; uploads also keep their progress handler in lastProgress before the request
 * goes out.
 */
#include "tests/PellixDava/model/TappedSession.hpp"

#include "PellixKit/net/internal/CurlHttpSession.hpp"

namespace pellix::testing {

TappedSession::TappedSession()
    : inner_(std::make_shared<CurlHttpSession>(std::chrono::seconds(2))) {}

HttpResponse TappedSession::upload(const HttpRequest& request,
                                   const std::filesystem::path& bodyFile,
                                   const Progress& onProgress) {
    // Stored before the hook runs, so a hook can already call the handler of this upload.
    lastProgress = onProgress;
    if (beforeRequest) {
        beforeRequest(request);
    }
    return inner_->upload(request, bodyFile, onProgress);
}

HttpResponse TappedSession::data(const HttpRequest& request) {
    if (beforeRequest) {
        beforeRequest(request);
    }
    return inner_->data(request);
}

} // namespace pellix::testing
