#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace pellix::server {

// A request the service turns down: the status and the sentence of the {"error": ...}
// body, with the seconds for Retry-After when waiting helps.
class HttpRefusal : public std::runtime_error {
  public:
    HttpRefusal(int status, const std::string& message,
                std::optional<long> retryAfterSeconds = std::nullopt)
        : std::runtime_error(message), status_(status), retryAfter_(retryAfterSeconds) {}

    // 507: the disk under the stored files or the database is full.
    static HttpRefusal storageFull() {
        return HttpRefusal(507, "The service could not store the file just now. Try again "
                                "later.");
    }

    int status() const { return status_; }
    const std::optional<long>& retryAfter() const { return retryAfter_; }

  private:
    int status_;
    std::optional<long> retryAfter_;
};

} // namespace pellix::server
