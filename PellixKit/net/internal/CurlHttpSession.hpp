#pragma once

#include "PellixKit/net/HttpSession.hpp"

#include <chrono>
#include <memory>

namespace pellix {

// HttpSession over libcurl. `inactivity` is both the connect timeout and how long the
// transfer may go without a byte moving either way before it is given up; it never limits
// the length of a whole transfer. An answer longer than `limit` bytes is cut off there.
// The authorities it trusts are those CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR name
// when the session is made (see CaFiles), else the system's.
class CurlHttpSession final : public HttpSession {
  public:
    explicit CurlHttpSession(std::chrono::seconds inactivity = std::chrono::seconds(60),
                             std::size_t limit = answerLimit);
    ~CurlHttpSession() override;
    CurlHttpSession(const CurlHttpSession&) = delete;
    CurlHttpSession& operator=(const CurlHttpSession&) = delete;

    HttpResponse upload(const HttpRequest& request, const std::filesystem::path& bodyFile,
                        const Progress& onProgress) override;
    HttpResponse data(const HttpRequest& request) override;
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& target,
                          std::int64_t limit, const Progress& onProgress) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pellix
