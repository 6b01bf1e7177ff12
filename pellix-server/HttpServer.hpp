#pragma once

#include "pellix-server/HttpAnswer.hpp"
#include "pellix-server/HttpLimits.hpp"
#include "pellix-server/HttpRequest.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct MHD_Daemon;

namespace pellix::server {

class HeadDeadlines;
class SocketDrainer;

// Reads one request's body as it arrives. An answer from feed() ends the request early.
class BodyReader {
  public:
    virtual ~BodyReader() = default;
    virtual std::optional<HttpAnswer> feed(std::string_view bytes) = 0;
    virtual HttpAnswer finish() = 0;
};

// An event-driven HTTP/1.1 server (libmicrohttpd, epoll, a few threads): slow clients
// hold connections, never threads.
class HttpServer {
  public:
    struct Handlers {
        // The answer from the head alone, or the reader of the body still to come.
        std::function<std::variant<HttpAnswer, std::unique_ptr<BodyReader>>(const HttpRequest&)>
            begin;
        // What a handler that threw answers.
        std::function<HttpAnswer(const std::exception_ptr&)> failed;
        // Every request that got an answer, once it is sent or abandoned.
        std::function<void(const HttpRequest&, const HttpAnswer&, std::chrono::milliseconds)> done;
    };

    HttpServer(HttpLimits limits, Handlers handlers);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on host:port and returns the port (the one chosen for 0). Throws
    // std::runtime_error when that fails.
    int bind(const std::string& host, int port);
    // Serves on threads of its own until stop().
    void start();
    // Closes every connection; bodies in flight are abandoned.
    void stop();

    // What the library's callbacks are given.
    struct Context {
        HttpLimits limits;
        Handlers handlers;
        std::unique_ptr<SocketDrainer> drainer;
        std::unique_ptr<HeadDeadlines> deadlines;
    };

  private:
    Context context_;
    int listener_ = -1;
    MHD_Daemon* daemon_ = nullptr;
};

} // namespace pellix::server
