#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pellix::testing {

// One request as it arrived, byte for byte.
struct RecordedRequest {
    std::string method;
    std::string target;
    // In the order sent, names as written.
    std::vector<std::pair<std::string, std::string>> headers;
    // What arrived of the body (all of it, unless the reply cut it short).
    std::string body;

    // The value of the first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
};

// What the server does with one request.
struct Reply {
    enum class Behaviour {
        answer,       // read the whole request, then answer
        answerEarly,  // answer as soon as the headers are in (the body ending where the
                      // connection does), then close without reading the request body
        closeMidBody, // read part of the body, then close without answering
        neverAnswer,  // read the whole request, then stay silent until the client gives up
        trickle,      // read the whole request, send the head, then the body a byte at a time
    };

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    Behaviour behaviour = Behaviour::answer;
    // For trickle: the pause before each byte of the body.
    std::chrono::milliseconds pause{100};
};

// A scripted HTTP/1.1 server on 127.0.0.1 at a port the system picks. Each request takes the
// next reply set with respond(); the last one set answers every request after it. Without
// any reply set, requests get 500. Connections are kept alive between answered requests.
//
//     FixtureServer server;
//     server.respond(201, R"({"files":[]})");
//     ... send to server.url("/upload") ...
//     server.requests()[0].body
class FixtureServer {
  public:
    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    void respond(int status, std::string body = {},
                 std::vector<std::pair<std::string, std::string>> headers = {});
    void respond(Reply reply);

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(std::string_view path = "/") const;
    // Every request so far, in the order they arrived.
    std::vector<RecordedRequest> requests() const;
    // How many connections clients have opened so far.
    std::size_t connectionCount() const;

  private:
    void acceptLoop();
    void serve(int fd);
    Reply nextReply();
    void record(RecordedRequest request);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<RecordedRequest> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::size_t accepted_ = 0;
    bool stopping_ = false;
    // Wakes trickling answers when the server stops.
    std::condition_variable stopped_;
    std::thread acceptor_;
};

// A loopback port that nothing listens on, for connection failures.
std::uint16_t closedPort();

} // namespace pellix::testing
