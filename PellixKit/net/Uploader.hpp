#pragma once

#include "PellixKit/clipboard/Payload.hpp"
#include "PellixKit/net/HttpSession.hpp"
#include "PellixKit/net/UploadError.hpp"
#include "PellixKit/net/Url.hpp"
#include "PellixKit/records/PublicLimits.hpp"
#include "PellixKit/records/Standing.hpp"
#include "PellixKit/records/StoredFile.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellix {

// The client of the service: a plain value of base URL, optional key and HTTP session.
// Every operation blocks the calling thread and throws UploadError for service failures;
// local file errors pass through as std::system_error.
class Uploader {
  public:
    Uploader(Url host, std::optional<std::string> token, std::shared_ptr<HttpSession> session);

    const Url& host() const { return host_; }
    const std::optional<std::string>& token() const { return token_; }
    const std::shared_ptr<HttpSession>& session() const { return session_; }

    // POST host/upload with every payload as one multipart request; the stored files come
    // back in the service's order.
    std::vector<StoredFile> upload(const std::vector<Payload>& payloads,
                                   const std::optional<std::string>& expiresIn,
                                   const Progress& onProgress = {}) const;
    // GET host/stats with the key.
    Standing check() const;
    // GET host/limits, never with the key.
    PublicLimits limits() const;
    // DELETE of a stored file's URL, exactly as the service gave it; 204 and 404 succeed.
    void deleteFile(const Url& url) const;

    bool operator==(const Uploader&) const = default;

  private:
    struct Exchange;
    // Sends one request and gives the answer when its status is one the request expects;
    // a failed transport is UploadError::unreachable, any other status the refusal.
    HttpResponse exchange(const Exchange& exchange) const;

    Url host_;
    std::optional<std::string> token_;
    std::shared_ptr<HttpSession> session_;
};

} // namespace pellix
