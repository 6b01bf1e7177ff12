#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pellix {

// Called with sent / expected as the body goes out (or received / expected as it comes in),
// on the transfer's thread.
using Progress = std::function<void(double fraction)>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpResponse {
    // The HTTP status code; 0 when the answer was not an HTTP answer.
    long status = 0;
    Bytes body;
};

// The transport failed before a complete answer arrived (no connection, time-out, TLS).
// what() is the transport's own detailed description.
class TransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The most an answer may hold, 4 MB: far above any real answer of the service, and a
// bound on what a hostile one can make a client hold.
inline constexpr std::size_t answerLimit = 4'000'000;

// The answer went on past answerLimit and was cut off. what() says so as a lower-case
// phrase ("the answer is larger than 4 MB").
class AnswerTooLarge : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the uploader needs of HTTP: send a body from a file with progress, and a plain
// request without a body; and what the updater needs: an answer written into a file with
// progress. Each blocks the calling thread and throws TransportError, or AnswerTooLarge.
class HttpSession {
  public:
    virtual ~HttpSession() = default;

    virtual HttpResponse upload(const HttpRequest& request, const std::filesystem::path& bodyFile,
                                const Progress& onProgress) = 0;
    virtual HttpResponse data(const HttpRequest& request) = 0;
    // Writes the answer's body into `target` (created or truncated) instead of memory, at most
    // `limit` bytes of it, and reports received / expected as it arrives. The response's body
    // stays empty. Files the answer cannot be written to throw std::system_error. This
    // default reads the answer into memory first, so only answers within answerLimit fit.
    virtual HttpResponse download(const HttpRequest& request, const std::filesystem::path& target,
                                  std::int64_t limit, const Progress& onProgress);

    // The process-wide session both programs use; connections are reused across calls.
    static std::shared_ptr<HttpSession> shared();
};

} // namespace pellix
