#pragma once

#include <chrono>
#include <cstddef>

namespace pellix::server {

// What the service allows each client before it stops listening to it.
struct HttpLimits {
    // Time allowed for a whole request head, and for silence between requests.
    std::chrono::seconds headTimeout{10};
    // Silence allowed in the middle of a body.
    std::chrono::seconds bodyTimeout{30};
    std::size_t connections = 1000;
    std::size_t connectionsPerAddress = 256;
    // The whole head must fit (431 otherwise); it also bounds each connection's buffer.
    std::size_t headBytes = 32 * 1024;
    std::size_t headerLines = 100;
    // Threads that serve connections; none of them waits on a slow client.
    std::size_t threads = 4;
};

} // namespace pellix::server
