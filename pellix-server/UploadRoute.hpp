#pragma once

#include "pellix-server/KeyRing.hpp"
#include "pellix-server/Plan.hpp"
#include "pellix-server/ServiceState.hpp"

#include "PellixKit/base/Bytes.hpp"

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace pellix::server {

// POST /upload: the checks that can be made from the headers alone, then the body streamed
// part by part into temporary files, then every file stored at once or none.
class UploadRoute {
  public:
    explicit UploadRoute(ServiceState& state) : state_(state) {}

    // Answers "Expect: 100-continue": 100 to go on, or the refusal's status with its body,
    // so a client that waits never sends a body that would be turned down.
    int expectContinue(const httplib::Request& request, httplib::Response& response) const;
    void handle(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& reader) const;

  private:
    struct Admission {
        std::optional<KeyRecord> key;
        Plan plan;
        std::string boundary;
        std::optional<Date> expiresAt;
    };

    // Throws HttpRefusal. `record` counts the request against the anonymous rate limit.
    Admission admit(const httplib::Request& request, bool record) const;
    std::string tooLarge(const Admission& admission, const std::string& name) const;
    std::string overQuota(const Admission& admission) const;
    std::int64_t overheadAllowance() const;

    ServiceState& state_;
};

} // namespace pellix::server
