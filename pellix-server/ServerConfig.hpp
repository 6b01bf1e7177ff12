#pragma once

#include "pellix-server/Plan.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace pellix::server {

// Everything `serve` is told on its command line.
struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8790;
    std::filesystem::path dataDir;
    // Where stored files are reachable, ending in "/"; empty for http://HOST:PORT/ with the
    // port actually bound.
    std::string publicUrl;

    Plan anonymous{25'000'000, 24 * 3600, 0};
    Plan free{100'000'000, 30 * 24 * 3600, 1'000'000'000};
    Plan pro{1'000'000'000, 0, 100'000'000'000};

    // Uploads without a key per client address and minute; 0 for no limit.
    std::size_t anonymousUploadsPerMinute = 30;
    std::chrono::seconds sweepInterval{60};
    // How long a whole request head may take to arrive, and how long a connection may stay
    // silent between requests.
    std::chrono::seconds headTimeout{10};
    // How long a connection may stay silent in the middle of a body.
    std::chrono::seconds readTimeout{30};
    std::size_t maxConnections = 1000;
    std::size_t maxConnectionsPerAddress = 256;
    // A request head must fit in this many bytes and this many header lines.
    std::size_t maxHeadBytes = 32 * 1024;
    std::size_t maxHeaders = 100;
    // Threads that serve connections; none of them waits on a slow client.
    std::size_t threads = 4;
    std::size_t maxPartsPerUpload = 100;

    const Plan& plan(PlanKind kind) const;
};

} // namespace pellix::server
