#pragma once

#include "PellixKit/base/Clock.hpp"
#include "pellix-server/HttpServer.hpp"
#include "pellix-server/ServerConfig.hpp"
#include "pellix-server/ServiceState.hpp"
#include "pellix-server/Sweeper.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace pellix::server {

class UploadRoute;
class FileRoute;

// The service: routes, request log, sweeping, and an orderly stop. bind(), then run() on
// a thread of its own; stop() from any thread ends run().
class Server {
  public:
    Server(ServerConfig config, const Clock& clock);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the listening socket and returns the port (the one chosen when 0 was asked
    // for). Throws std::runtime_error when the address cannot be bound.
    int bind();
    // Serves until stop(); requests still in flight then are cut off, and uploads among
    // them leave nothing behind.
    void run();
    void stop();

    const std::string& publicUrl() const { return state_.publicUrl(); }
    // Where the service itself answers, whatever the links say; set by bind().
    const std::string& listeningUrl() const { return listeningUrl_; }
    ServiceState& state() { return state_; }
    Sweeper& sweeper() { return sweeper_; }

  private:
    std::variant<HttpAnswer, std::unique_ptr<BodyReader>> route(const HttpRequest& request);
    HttpAnswer stats(const HttpRequest& request) const;

    ServiceState state_;
    Sweeper sweeper_;
    std::unique_ptr<UploadRoute> uploads_;
    std::unique_ptr<FileRoute> files_;
    std::unique_ptr<HttpServer> http_;
    std::string listeningUrl_;
    std::mutex mutex_;
    std::condition_variable stopped_;
};

} // namespace pellix::server
