#pragma once

#include "PellixKit/net/HttpSession.hpp"

#include <functional>
#include <memory>

namespace pellix::testing {

// The real libcurl session with two taps for tests: a hook that runs as each request goes
// out (to make something happen while it is on its way), and the progress handler of the
// last upload, kept so a test can call it with fractions of its own choosing.
class TappedSession : public HttpSession {
  public:
    TappedSession();

    HttpResponse upload(const HttpRequest& request, const std::filesystem::path& bodyFile,
                        const Progress& onProgress) override;
    HttpResponse data(const HttpRequest& request) override;

    std::function<void(const HttpRequest&)> beforeRequest;
    Progress lastProgress;

  private:
    std::shared_ptr<HttpSession> inner_;
};

} // namespace pellix::testing
