#include "tests/pellix-server/RunningServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pellix::server::testing {

RunningServer::RunningServer(ServerConfig config, ManualClock& clock, int port) {
    config.host = "127.0.0.1";
    config.port = port;
    // Idle connections go sooner than by default, so tests that wait for the close are quick.
    if (config.http.headTimeout == HttpLimits{}.headTimeout) {
        config.http.headTimeout = std::chrono::seconds{2};
    }
    server_ = std::make_unique<Server>(std::move(config), clock);
    // bind returns the port actually bound, which differs from the config when port 0 asked for a
    // free one.
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
}

RunningServer::~RunningServer() {
    stop();
}

void RunningServer::stop() {
    // Repeated calls and the destructor's call are harmless, because the thread is no longer
    // joinable after the first join.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string multipartBody(const std::vector<RawPart>& parts, const std::string& boundary) {
    std::string body;
    for (const auto& part : parts) {
        // Each part is laid out as "--boundary CRLF head CRLF CRLF body CRLF". The closing
        // "--boundary--" follows the last one.
        body += "--" + boundary + "\r\n" + part.head + "\r\n\r\n" + part.body + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

RawPart filePart(const std::string& name, const std::string& body) {
    return {"Content-Disposition: form-data; name=\"file\"; filename=\"" + name +
                "\"\r\nContent-Type: application/octet-stream",
            body};
}

std::string exchange(int port, const std::string& request, bool shutWrite) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect failed");
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL keeps a connection closed by the server from raising SIGPIPE in the test
        // process. Any send error stops the loop and leaves the rest unsent.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Shutting the write side tells the server the request is complete while the reply can still
    // be read.
    if (shutWrite) {
        ::shutdown(fd, SHUT_WR);
    }
    std::string answer;
    char buffer[4096];
    while (true) {
        pollfd wait{fd, POLLIN, 0};
        // Reading ends on EOF, on an error, or after 3000 ms with no data. Whatever arrived by
        // then is returned.
        if (::poll(&wait, 1, 3000) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

std::size_t fileCount(const std::filesystem::path& dir) {
    std::size_t count = 0;
    // Only regular files count, at any depth. The iterator throws if dir does not exist.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

} // namespace pellix::server::testing
