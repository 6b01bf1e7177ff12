/*
 * Both calls record "METHOD url". An upload keeps its progress handler and returns the canned
 * answer, and a plain request throws TransportError as an unreachable service would.
 */
#include "CannedSession.hpp"

namespace pellix::testing {

HttpResponse CannedSession::upload(const HttpRequest& request, const std::filesystem::path&,
                                   const Progress& onProgress) {
    requests.push_back(request.method + " " + request.url);
    progress = onProgress;
    return uploadAnswer;
}

HttpResponse CannedSession::data(const HttpRequest& request) {
    requests.push_back(request.method + " " + request.url);
    throw TransportError("no network in this test");
}

} // namespace pellix::testing
