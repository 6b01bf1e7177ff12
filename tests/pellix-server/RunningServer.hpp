#pragma once

#include "pellix-server/Server.hpp"
#include "tests/pellix-server/ManualClock.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pellix::server::testing {

// pellix-server in this process on a free loopback port, with its own clock.
class RunningServer {
  public:
    // Port 0 picks a free port.
    RunningServer(ServerConfig config, ManualClock& clock, int port = 0);
    ~RunningServer();

    int port() const { return port_; }
    const std::string& url() const { return server_->publicUrl(); }
    Server& server() { return *server_; }
    void stop();

  private:
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// One multipart part as a test writes it, with the head given verbatim.
struct RawPart {
    std::string head; // e.g. "Content-Disposition: form-data; name=\"file\"; filename=\"a\""
    std::string body;
};
std::string multipartBody(const std::vector<RawPart>& parts, const std::string& boundary);
RawPart filePart(const std::string& name, const std::string& body);

// Sends `request` as is on a new connection, optionally shuts our sending side, and returns
// everything the server answers until it closes or goes quiet for a second.
std::string exchange(int port, const std::string& request, bool shutWrite = true);

// Regular files under `dir`, recursively.
std::size_t fileCount(const std::filesystem::path& dir);

} // namespace pellix::server::testing
