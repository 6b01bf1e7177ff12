#pragma once

#include "PellixKit/net/HttpSession.hpp"

#include <string>
#include <vector>

namespace pellix::testing {

// An HTTP session without a network: every upload is answered with `uploadAnswer`, and the
// upload's progress handler is kept so the test reports progress when it likes. Plain
// requests are recorded and fail as an unreachable service does.
class CannedSession : public HttpSession {
  public:
    HttpResponse upload(const HttpRequest& request, const std::filesystem::path& bodyFile,
                        const Progress& onProgress) override;
    HttpResponse data(const HttpRequest& request) override;

    HttpResponse uploadAnswer;
    Progress progress;
    // "METHOD url" of every request, in order.
    std::vector<std::string> requests;
};

} // namespace pellix::testing
