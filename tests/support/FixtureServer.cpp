/*
 * Runs a small scripted HTTP/1.1 server on a loopback socket. The constructor binds and starts an
 * acceptor thread. acceptLoop starts one serve thread per connection. serve reads each request
 * head and body, records it, and answers with the next queued Reply according to its Behaviour.
 * The reply queue, recorded requests, open descriptors, threads and stopping flag are all shared
 * under mutex_. The destructor sets stopping_ and shuts every socket down so blocked calls return,
 * then joins the acceptor before the connection threads.
 */
#include "tests/support/FixtureServer.hpp"

#include "PellixKit/base/Ascii.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace pellix::testing {

namespace {

// Only the space after the colon goes: what follows is kept exactly as sent.
std::string valueOf(std::string_view text) {
    // Strips only leading spaces and tabs: for " \tgzip " the value is "gzip " with its trailing
    // space.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

// Reason phrases for the statuses tests use; any other code still gets a well-formed status line,
// with the phrase "Status".
const char* phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Appends what arrives to `buffer`; false once the peer is gone.
bool readMore(int fd, std::string& buffer) {
    // Returns after the first chunk rather than filling up, so callers re-check their condition
    // after every read.
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            buffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        // A signal interrupting recv is retried; zero (peer closed) or any other error ends
        // reading.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error rather than a SIGPIPE
        // that would end the test process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Sockets may take only part of the bytes, so the rest goes on the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string responseHead(const Reply& reply, bool closing) {
    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + phrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    // A closing answer ends where the connection does, as an impatient server's would.
    if (reply.status != 204 && reply.status != 304 && !closing) {
        // 204 and 304 carry no body and so get no length; a 201 with body "{}" gets
        // "Content-Length: 2".
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    if (closing) {
        head += "Connection: close\r\n";
    }
    // The blank line ends the head; callers send the body separately.
    return head + "\r\n";
}

// Parses the request line and headers of `head` (without the blank line).
RecordedRequest parseHead(std::string_view head) {
    RecordedRequest request;
    std::size_t start = 0;
    bool first = true;
    // The <= lets the text after the last CRLF still be parsed as a line; start then passes the
    // size and the loop ends.
    while (start <= head.size()) {
        auto end = head.find("\r\n", start);
        if (end == std::string_view::npos) {
            end = head.size();
        }
        const std::string_view line = head.substr(start, end - start);
        if (first) {
            // For "POST /upload HTTP/1.1", method becomes "POST" and target "/upload"; the version
            // is dropped.
            const auto space = line.find(' ');
            const auto second = line.find(' ', space + 1);
            request.method = std::string(line.substr(0, space));
            request.target = std::string(line.substr(space + 1, second - space - 1));
            first = false;
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         valueOf(line.substr(colon + 1)));
        }
        // +2 steps over the CRLF.
        start = end + 2;
    }
    return request;
}

} // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (Ascii::equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

FixtureServer::FixtureServer() {
    // SOCK_CLOEXEC keeps programs started by exec from inheriting the listener.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        throw std::system_error(errno, std::system_category(), "socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, read back by getsockname below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        ::close(listener_);
        throw std::system_error(error, std::system_category(), "listening on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and port_ is set, because the thread uses listener_ at
    // once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FixtureServer::~FixtureServer() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock that acceptLoop checks, so a connection accepted from now on is
        // closed instead of served.
        stopping_ = true;
        // Shutting each socket down wakes serve threads blocked in recv; they see the peer gone
        // and end.
        for (const int fd : connections_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Wakes trickling answers from their pauses so they stop sending.
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The listener shutdown above makes the blocked accept4 fail, so acceptLoop returns and this
    // join ends.
    acceptor_.join();
    // No new connection threads start once the acceptor has ended.
    for (auto& thread : threads_) {
        // Each serve thread removes and closes its own descriptor before it ends.
        thread.join();
    }
    ::close(listener_);
}

void FixtureServer::respond(int status, std::string body,
                            std::vector<std::pair<std::string, std::string>> headers) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    respond(std::move(reply));
}

void FixtureServer::respond(Reply reply) {
    const std::lock_guard lock(mutex_);
    // Replies are queued in the order of respond calls; serve threads take them concurrently,
    // hence the lock.
    replies_.push_back(std::move(reply));
}

std::string FixtureServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> FixtureServer::requests() const {
    const std::lock_guard lock(mutex_);
    // A copy, so the test can read it while serve threads keep appending.
    return requests_;
}

std::size_t FixtureServer::connectionCount() const {
    const std::lock_guard lock(mutex_);
    // Counts every accepted connection, closed ones included; a reused keep-alive connection shows
    // as fewer connections than requests.
    return accepted_;
}

Reply FixtureServer::nextReply() {
    const std::lock_guard lock(mutex_);
    // With nothing queued, every request gets this 500.
    if (replies_.empty()) {
        Reply reply;
        reply.status = 500;
        reply.body = "no reply was set for this request";
        return reply;
    }
    Reply reply = replies_.front();
    // The last reply is never popped: respond(401) then respond(200) answers 401, 200, 200, and so
    // on.
    if (replies_.size() > 1) {
        replies_.pop_front();
    }
    return reply;
}

void FixtureServer::record(RecordedRequest request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

void FixtureServer::acceptLoop() {
    for (;;) {
        // Blocks until a client connects, or until the destructor's shutdown makes it fail.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a connection aborted before accept is retried; any other
            // error ends the loop.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        const std::lock_guard lock(mutex_);
        // A connection that arrived after stopping_ was set was not shut down by the destructor,
        // so serving it could block the join forever; it is closed instead.
        if (stopping_) {
            ::close(fd);
            return;
        }
        // Registered under the lock so the destructor can shut it down.
        connections_.push_back(fd);
        ++accepted_;
        // Kept rather than detached, so the destructor joins it.
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void FixtureServer::serve(int fd) {
    std::string buffer;
    for (;;) {
        std::size_t headEnd = 0;
        // Reads until the blank line after the head; bytes past it may already be body or the next
        // request, and they stay in buffer.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore(fd, buffer)) {
                headEnd = std::string::npos;
                break;
            }
        }
        // A connection that closes without a complete head ends here, as it does between
        // keep-alive requests.
        if (headEnd == std::string::npos) {
            break;
        }
        RecordedRequest request = parseHead(std::string_view(buffer).substr(0, headEnd));
        // +4 removes the blank line too, leaving only bytes after the head.
        buffer.erase(0, headEnd + 4);
        const auto lengthText = request.header("Content-Length");
        // Without Content-Length the body length is 0.
        const std::size_t length = lengthText ? std::stoull(*lengthText) : 0;
        // Taken once the head is in, so each request uses one reply, in the order heads complete
        // across all connections.
        const Reply reply = nextReply();

        if (reply.behaviour == Reply::Behaviour::answerEarly) {
            // Only body bytes already buffered are recorded, at most `length`: with length 1000
            // and 300 buffered, 300 are recorded.
            request.body = buffer.substr(0, std::min(buffer.size(), length));
            record(std::move(request));
            // closing=true sends no Content-Length, so the client reads the body until the
            // connection ends.
            sendAll(fd, responseHead(reply, true) + reply.body);
            // Close the way real servers do (a lingering close): stop writing, then drain what
            // the client still sends, so the kernel answers no reset that could destroy the
            // answer before the client has read it.
            ::shutdown(fd, SHUT_WR);
            while (readMore(fd, buffer)) {
                // Drained bytes are thrown away; the loop ends when the client closes or an error
                // occurs.
                buffer.clear();
            }
            break;
        }
        // closeMidBody waits for half the body, e.g. 10 bytes of a 21-byte body (21 / 2 = 10),
        // then drops the connection.
        const std::size_t wanted =
            reply.behaviour == Reply::Behaviour::closeMidBody ? length / 2 : length;
        bool connected = true;
        // Stops early if the peer closes, and records whatever arrived.
        while (buffer.size() < wanted && connected) {
            connected = readMore(fd, buffer);
        }
        request.body = buffer.substr(0, std::min(buffer.size(), wanted));
        // Only the body is erased; any extra bytes stay as the start of the next pipelined
        // request.
        buffer.erase(0, request.body.size());
        record(std::move(request));
        // A cut-off request, or closeMidBody, ends the connection with no answer.
        if (!connected || reply.behaviour == Reply::Behaviour::closeMidBody) {
            break;
        }
        if (reply.behaviour == Reply::Behaviour::neverAnswer) {
            // Reads and discards until the client closes, so the client sees only silence.
            while (readMore(fd, buffer)) {
                buffer.clear();
            }
            break;
        }
        // closing=false adds Content-Length, which lets the same connection carry the next
        // request.
        if (!sendAll(fd, responseHead(reply, false))) {
            break;
        }
        if (reply.behaviour == Reply::Behaviour::trickle) {
            bool sent = true;
            for (std::size_t i = 0; i < reply.body.size() && sent; ++i) {
                {
                    std::unique_lock lock(mutex_);
                    // Waits `pause` before each byte, but the wait ends early once stopping_ is
                    // set. A 5-byte body at 100 ms takes about 500 ms.
                    if (stopped_.wait_for(lock, reply.pause, [this] { return stopping_; })) {
                        break;
                    }
                }
                // One byte per send; a failed send ends the loop.
                sent = sendAll(fd, std::string_view(reply.body).substr(i, 1));
            }
        } else {
            // A failed send is not checked here; the loop goes on to read the next request.
            sendAll(fd, reply.body);
        }
    }
    const std::lock_guard lock(mutex_);
    // Removed and closed under the lock, so the destructor never shuts down a descriptor that is
    // already closed or reused.
    connections_.erase(std::find(connections_.begin(), connections_.end(), fd));
    ::close(fd);
}

std::uint16_t closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::system_error(errno, std::system_category(), "socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port stays 0 so that bind picks a free one.
    socklen_t length = sizeof address;
    // listen is never called, so nothing is accepted even while the socket is bound.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    // The descriptor is closed before the check, so it is released on both paths.
    if (!bound) {
        throw std::runtime_error("no free loopback port");
    }
    // Bound but never listening, then closed: connecting there is refused.
    return ntohs(address.sin_port);
}

} // namespace pellix::testing
