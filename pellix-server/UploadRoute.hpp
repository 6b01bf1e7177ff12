#pragma once

#include "pellix-server/HttpServer.hpp"
#include "pellix-server/KeyRing.hpp"
#include "pellix-server/Plan.hpp"
#include "pellix-server/ServiceState.hpp"
#include "pellix-server/UploadReceiver.hpp"

#include "PellixKit/base/Bytes.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellix::server {

// POST /upload: the checks that can be made from the headers alone, then the body streamed
// part by part into temporary files, then every file stored at once or none.
class UploadRoute {
  public:
    explicit UploadRoute(ServiceState& state) : state_(state) {}

    // The refusal that the head alone calls for (so a client that waits for "100 Continue"
    // never sends a body that would be turned down), or the reader of the body.
    std::variant<HttpAnswer, std::unique_ptr<BodyReader>> begin(const HttpRequest& request) const;

    struct Admission {
        std::optional<KeyRecord> key;
        Plan plan;
        std::string boundary;
        std::optional<Date> expiresAt;
    };

    // The rows and the answer for files received whole. Throws HttpRefusal.
    HttpAnswer store(const Admission& admission, std::vector<ReceivedFile> received) const;
    std::string tooLarge(const Admission& admission, const std::string& name) const;
    std::string overQuota(const Admission& admission) const;
    std::int64_t overheadAllowance() const;
    const ServiceState& state() const { return state_; }

  private:
    // Throws HttpRefusal; counts the request against the anonymous rate limit.
    Admission admit(const HttpRequest& request) const;

    ServiceState& state_;
};

} // namespace pellix::server
