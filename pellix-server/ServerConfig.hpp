#pragma once

#include "pellix-server/HttpLimits.hpp"
#include "pellix-server/Plan.hpp"
#include "pellix-server/TrustedProxies.hpp"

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
    // Proxies whose X-Forwarded-For and Forwarded name the client; none by default.
    TrustedProxies trustedProxies;
    std::chrono::seconds sweepInterval{60};
    HttpLimits http;
    std::size_t maxPartsPerUpload = 100;

    const Plan& plan(PlanKind kind) const;
};

} // namespace pellix::server
