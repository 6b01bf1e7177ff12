/*
 * Runs libmicrohttpd on a socket bound beforehand and turns its callbacks into calls on the
 * Handlers, all sharing one Context. For each request, access is called several times: first to
 * build an Exchange from the head and let begin either answer or return a BodyReader, then once
 * per body chunk, then with no data to queue the answer. completed frees the Exchange and reports
 * it. connectionChanged and completed tell HeadDeadlines when a head starts arriving, and access
 * ends that watch once the head is complete. bind must come before start.
 */
#include "pellix-server/HttpServer.hpp"

#include "pellix-server/HeadDeadlines.hpp"
#include "pellix-server/SocketDrainer.hpp"

#include "PellixKit/net/PercentEncoding.hpp"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace pellix::server {

namespace {

using Steady = std::chrono::steady_clock;

// Tracks one request's progress, held through the library's per-request state pointer from the
// first access call until completed.
struct Exchange {
    HttpRequest request;
    Steady::time_point start = Steady::now();
    // Set only when begin asked for the body; reset once an answer exists.
    std::unique_ptr<BodyReader> reader;
    std::optional<HttpAnswer> answer;
    // True once an answer has been handed to the library; body bytes that arrive after that are
    // dropped.
    bool queued = false;
};

std::string addressOf(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) {
        return "";
    }
    // Zero-filled, so an address of any other family yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                    sizeof text);
    } else if (address->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                    sizeof text);
    }
    return text;
}

int socketOf(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                         const char* value, size_t valueSize) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    // A header without a value becomes an empty string; returning MHD_YES keeps the iteration
    // going.
    headers->emplace_back(std::string(key, keySize),
                          value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

MHD_Result queue(MHD_Connection* connection, Exchange& exchange) {
    const HttpAnswer& answer = *exchange.answer;
    MHD_Response* response = nullptr;
    if (answer.file) {
        // The library gets its own duplicate descriptor to close, while FileSlice still closes the
        // original along with the answer.
        const int fd = ::dup(answer.file->fd);
        if (fd >= 0) {
            response = MHD_create_response_from_fd_at_offset64(
                static_cast<std::uint64_t>(answer.file->length), fd,
                static_cast<std::uint64_t>(answer.file->offset));
            // On failure the duplicate is closed here, since no response took it.
            if (!response) {
                ::close(fd);
            }
        }
    } else {
        // MUST_COPY has the library keep its own copy, so the answer's body may be freed with the
        // Exchange.
        response = MHD_create_response_from_buffer(
            answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) {
        return MHD_NO;
    }
    for (const auto& [name, value] : answer.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    exchange.queued = true;
    const MHD_Result result =
        MHD_queue_response(connection, static_cast<unsigned int>(answer.status), response);
    // The queued response holds its own reference, so this only drops the local one.
    MHD_destroy_response(response);
    return result;
}

// An answer that leaves the body unread: the connection closes after it, and its socket
// stays open a little longer for what the client still sends.
MHD_Result queueEarly(const HttpServer::Context& context, MHD_Connection* connection,
                      Exchange& exchange) {
    // The duplicate keeps the socket open for the drainer after the library closes its own
    // descriptor; if dup fails, the answer still goes out without draining.
    if (const int fd = ::dup(socketOf(connection)); fd >= 0) {
        context.drainer->adopt(fd);
    }
    return queue(connection, exchange);
}

bool hasBody(const HttpRequest& request) {
    // Example: "Content-Length: 0" with no Transfer-Encoding counts as no body, while any
    // Transfer-Encoding header counts as one.
    return request.contentLength().value_or(0) > 0 || request.header("Transfer-Encoding");
}

template <typename Work>
std::optional<HttpAnswer> guarded(const HttpServer::Context& context, Work&& work) {
    try {
        // Any exception, not only HttpRefusal, is turned into whatever handlers.failed makes of
        // it.
        return work();
    } catch (...) {
        return context.handlers.failed(std::current_exception());
    }
}

MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char* data, size_t* size, void** state) {
    const auto& context = *static_cast<const HttpServer::Context*>(cls);
    auto* exchange = static_cast<Exchange*>(*state);
    // A null state marks the first call for this request, which the library makes once the head is
    // complete.
    if (!exchange) {
        context.deadlines->stop(connection);
        // The head is complete: from here on the body's own timeout applies.
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  static_cast<unsigned int>(context.limits.bodyTimeout.count()));
        auto owned = std::make_unique<Exchange>();
        owned->request.method = method;
        owned->request.target = url;
        owned->request.path = PercentEncoding::decode(url).value_or("");
        owned->request.remoteAddress = addressOf(connection);
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectHeader,
                                    &owned->request.headers);
        // Ownership passes to the library's state pointer here and is taken back in completed.
        exchange = owned.release();
        *state = exchange;
        exchange->answer = guarded(context, [&]() -> std::optional<HttpAnswer> {
            auto begun = context.handlers.begin(exchange->request);
            // begin returns either a finished answer or a reader for the body.
            if (auto* answer = std::get_if<HttpAnswer>(&begun)) {
                return std::move(*answer);
            }
            exchange->reader = std::move(std::get<std::unique_ptr<BodyReader>>(begun));
            return std::nullopt;
        });
        // An answer now to a request with a body leaves the body unread (and "100
        // Continue" unsent). Without a body the answer waits for the call that ends the
        // request: answered now, the library would close the connection after it.
        return exchange->answer && hasBody(exchange->request)
                   ? queueEarly(context, connection, *exchange)
                   : MHD_YES;
    }
    // After an early answer the library may still hand over body bytes; marking them consumed lets
    // it carry on.
    if (exchange->queued) {
        *size = 0;
        return MHD_YES;
    }
    if (*size > 0) {
        // The view is taken before *size is zeroed, and zero tells the library that the whole
        // chunk was consumed.
        const std::string_view bytes(data, *size);
        *size = 0;
        if (!exchange->answer) {
            exchange->answer = guarded(context, [&] { return exchange->reader->feed(bytes); });
            if (exchange->answer) {
                // The reader is dropped as soon as it answers, so later chunks skip it.
                exchange->reader.reset();
            }
        }
        // Once refused, the rest of the body is read and dropped: the library can answer
        // only before a body or after all of it, and a client still sending would not
        // read an answer anyway. The body's timeout still ends a client that stalls.
        return MHD_YES;
    }
    // A call with no data after the head ends the request; the reader's finish gives the answer
    // unless an earlier chunk already did.
    if (!exchange->answer) {
        exchange->answer = guarded(context, [&] { return exchange->reader->finish(); });
        exchange->reader.reset();
    }
    return queue(connection, *exchange);
}

void completed(void* cls, MHD_Connection* connection, void** state,
               MHD_RequestTerminationCode termination) {
    const auto& context = *static_cast<const HttpServer::Context*>(cls);
    // Takes ownership back, so the Exchange is freed on every kind of termination, not only a
    // clean one.
    const std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*state));
    *state = nullptr;
    // Between requests the head's timeout applies again.
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                              static_cast<unsigned int>(context.limits.headTimeout.count()));
    // Only after a cleanly completed request is the next head watched.
    if (termination == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        context.deadlines->start(connection, socketOf(connection));
    }
    // done is reported only for answers that were actually queued, with the time elapsed since the
    // Exchange was made.
    if (exchange && exchange->answer && exchange->queued) {
        context.handlers.done(
            exchange->request, *exchange->answer,
            std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - exchange->start));
    }
}

void connectionChanged(void* cls, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode change) {
    const auto& context = *static_cast<const HttpServer::Context*>(cls);
    if (change == MHD_CONNECTION_NOTIFY_STARTED) {
        // Every other notification is treated as the connection closing.
        context.deadlines->start(connection, socketOf(connection));
    } else {
        context.deadlines->stop(connection);
    }
}

// Paths are decoded by the service itself, so that the log shows them as sent.
size_t keepEscaped(void*, MHD_Connection*, char* text) {
    // Returning the full length leaves the text as received, so url reaches access still escaped.
    return std::strlen(text);
}

} // namespace

// The deadline thread starts here, before any connection exists.
HttpServer::HttpServer(HttpLimits limits, Handlers handlers)
    : context_{limits, std::move(handlers), std::make_unique<SocketDrainer>(),
               std::make_unique<HeadDeadlines>(limits.headTimeout)} {}

HttpServer::~HttpServer() {
    // The daemon stops first, so no callback uses the context while members are destroyed; the
    // listener is closed here only if start never took it.
    stop();
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

int HttpServer::bind(const std::string& host, int port) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    // Only the first address found is used.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        throw std::runtime_error("Could not listen on " + where + ".");
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0) {
        throw std::runtime_error("Could not listen on " + where + ".");
    }
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Accepted sockets take this from the listening one: a head and the body after it
    // leave at once instead of waiting for an acknowledgement.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 512) != 0) {
        ::close(fd);
        throw std::runtime_error("Could not listen on " + where + ".");
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    listener_ = fd;
    // Returns the port actually bound, which differs from the port asked for when 0 lets the
    // system pick one.
    return bound.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
               : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

void HttpServer::start() {
    // Does nothing before bind or while already running.
    if (daemon_ || listener_ < 0) {
        return;
    }
    const HttpLimits& limits = context_.limits;
    // The limits become the library's options: the pool size, the total and per-address connection
    // caps, the head timeout as the initial idle timeout, and headBytes as each connection's
    // memory.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, access, &context_,
        MHD_OPTION_LISTEN_SOCKET, listener_, MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned int>(limits.threads), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned int>(limits.connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned int>(limits.connectionsPerAddress), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned int>(limits.headTimeout.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        limits.headBytes, MHD_OPTION_NOTIFY_COMPLETED, completed, &context_,
        MHD_OPTION_NOTIFY_CONNECTION, connectionChanged, &context_, MHD_OPTION_UNESCAPE_CALLBACK,
        keepEscaped, nullptr, MHD_OPTION_END);
    if (!daemon_) {
        throw std::runtime_error("Could not start serving.");
    }
    // The daemon owns the listening socket from here.
    listener_ = -1;
}

void HttpServer::stop() {
    // Clearing daemon_ makes a second call, such as the destructor's, do nothing.
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

} // namespace pellix::server
