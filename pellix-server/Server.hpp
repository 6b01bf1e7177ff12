#pragma once

#include "PellixKit/base/Clock.hpp"
#include "pellix-server/ServerConfig.hpp"
#include "pellix-server/ServiceState.hpp"
#include "pellix-server/Sweeper.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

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
    // Serves until stop(); in-flight requests end first, uploads among them refused.
    void run();
    void stop();

    const std::string& publicUrl() const { return state_.publicUrl(); }
    ServiceState& state() { return state_; }
    Sweeper& sweeper() { return sweeper_; }

  private:
    void route();

    ServiceState state_;
    Sweeper sweeper_;
    std::unique_ptr<UploadRoute> uploads_;
    std::unique_ptr<FileRoute> files_;
    std::unique_ptr<httplib::Server> http_;
    std::atomic<bool> running_{false};
};

} // namespace pellix::server
