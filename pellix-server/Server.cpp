#include "pellix-server/Server.hpp"

#include "pellix-server/AccountPage.hpp"
#include "pellix-server/Connection.hpp"
#include "pellix-server/FileRoute.hpp"
#include "pellix-server/HttpRefusal.hpp"
#include "pellix-server/Responses.hpp"
#include "pellix-server/UploadRoute.hpp"

#include "PellixKit/records/Standing.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace pellix::server {

namespace {

using Steady = std::chrono::steady_clock;
thread_local std::optional<Steady::time_point> requestStart;
// Set once a refused upload's connection has been wound down: whatever cpp-httplib still
// makes of its leftovers is not a request and is not logged.
thread_local bool windingDown = false;

void noteStart() {
    windingDown = false;
    if (!requestStart) {
        requestStart = Steady::now();
    }
}

// The request's path as sent, without its query, with anything unprintable escaped so one
// request is always one line. Keys travel only in headers, so none can appear here.
std::string loggedPath(const httplib::Request& request) {
    const std::string& target = request.target.empty() ? request.path : request.target;
    std::string path = target.substr(0, target.find('?'));
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out.empty() ? "-" : out;
}

void log(const httplib::Request& request, const httplib::Response& response) {
    if (windingDown && request.method.empty()) {
        return;
    }
    long milliseconds = 0;
    if (requestStart) {
        milliseconds = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - *requestStart)
                .count());
    }
    requestStart.reset();
    const std::string in = request.get_header_value("Content-Length");
    const std::string out = response.get_header_value("Content-Length");
    std::ostringstream line;
    line << (request.method.empty() ? "-" : request.method) << ' ' << loggedPath(request) << ' '
         << response.status << " in=" << (in.empty() ? "0" : in)
         << " out=" << (out.empty() ? std::to_string(response.body.size()) : out) << ' '
         << milliseconds << "ms\n";
    std::cerr << line.str() << std::flush;
    if (Connection::closeIfMarked(request)) {
        windingDown = true;
    }
}

// The methods an address takes, for 405 and its Allow header; empty for unknown addresses.
std::string allowedAt(const std::string& path) {
    if (path == "/upload") {
        return "POST";
    }
    if (path.rfind("/f/", 0) == 0) {
        return "GET, HEAD, DELETE";
    }
    if (path == "/" || path == "/app" || path == "/stats" || path == "/limits") {
        return "GET, HEAD";
    }
    return "";
}

// Refusals that need only the request head. A body sent with them is left unread and the
// connection closed after the answer.
std::optional<HttpRefusal> refusedByHead(const httplib::Request& request,
                                         httplib::Response& response) {
    const std::size_t lengths = request.get_header_value_count("Content-Length");
    for (std::size_t i = 1; i < lengths; ++i) {
        if (request.get_header_value("Content-Length", i) !=
            request.get_header_value("Content-Length", 0)) {
            return HttpRefusal(400, "The request has more than one Content-Length, and they "
                                    "differ.");
        }
    }
    if (lengths > 0 && request.has_header("Transfer-Encoding")) {
        return HttpRefusal(400, "The request has both a Content-Length and a "
                                "Transfer-Encoding.");
    }
    const std::string allowed = allowedAt(request.path);
    if (!allowed.empty() &&
        (", " + allowed + ",").find(" " + request.method + ",") == std::string::npos) {
        response.set_header("Allow", allowed);
        return HttpRefusal(405, "This address does not take that method.");
    }
    return std::nullopt;
}

} // namespace

Server::Server(ServerConfig config, const Clock& clock)
    : state_(std::move(config), clock), sweeper_(state_.files, state_.blobs, clock),
      uploads_(std::make_unique<UploadRoute>(state_)), files_(std::make_unique<FileRoute>(state_)),
      http_(std::make_unique<httplib::Server>()) {
    sweeper_.removeOrphans();
    route();
}

Server::~Server() {
    stop();
}

void Server::route() {
    httplib::Server& http = *http_;
    http.set_read_timeout(state_.config.readTimeout);
    http.set_write_timeout(state_.config.readTimeout);
    http.set_keep_alive_timeout(state_.config.keepAlive.count());
    http.set_payload_max_length(std::numeric_limits<std::size_t>::max());
    // Accepted sockets take the listening socket's options: without Nagle a head and the
    // body after it leave at once instead of waiting ~40 ms for an acknowledgement.
    http.set_socket_options([](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    });
    http.set_logger(log);
    http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        noteStart();
        if (const auto refusal = refusedByHead(request, response)) {
            Responses::refuse(response, *refusal);
            if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
                Connection::markUnread();
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            noteStart();
            if (request.method == "POST" && request.path == "/upload") {
                return uploads_->expectContinue(request, response);
            }
            return 100;
        });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& caught) {
                std::cerr << "pellix-server: " << caught.what() << '\n';
            } catch (...) {
                std::cerr << "pellix-server: unknown failure\n";
            }
            Responses::refuse(response, HttpRefusal(500, "Something went wrong on the service. "
                                                         "Try again later."));
        });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty() && response.status != 416) {
            const std::string sentence =
                response.status == 404   ? "There is nothing at this address."
                : response.status == 405 ? "This address does not take that method."
                                         : "The request could not be read as HTTP.";
            Responses::refuse(response, HttpRefusal(response.status, sentence));
        }
    });

    http.Post("/upload", [this](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) {
        uploads_->handle(request, response, reader);
    });
    http.Get("/stats", [this](const httplib::Request& request, httplib::Response& response) {
        try {
            const auto key = state_.keyOf(request);
            if (!key) {
                throw HttpRefusal(401, "Send your key as \"Authorization: Bearer KEY\" to see "
                                       "its standing.");
            }
            const Plan& plan = state_.config.plan(key->plan);
            const Usage usage = state_.files.usage(key->id, state_.clock.now());
            const Standing standing{usage.files,
                                    usage.bytes,
                                    plan.quotaBytes,
                                    plan.maxFile,
                                    state_.config.anonymous.maxFile,
                                    plan.retentionSeconds};
            Responses::json(response, 200, standing.toJson());
        } catch (const HttpRefusal& refusal) {
            Responses::refuse(response, refusal);
        }
    });
    http.Get("/limits", [this](const httplib::Request&, httplib::Response& response) {
        Responses::json(response, 200, state_.limits().toJson());
    });
    http.Get("/app", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_content(AccountPage::html(state_.config, state_.publicUrl()),
                             "text/html; charset=utf-8");
    });
    http.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/app");
    });
    const std::string file = R"(/f/([0-9A-Za-z]+)/(.+))";
    http.Get(file, [this](const httplib::Request& request, httplib::Response& response) {
        files_->get(request, response);
    });
    http.Delete(file, [this](const httplib::Request& request, httplib::Response& response) {
        files_->remove(request, response);
    });
}

int Server::bind() {
    const ServerConfig& config = state_.config;
    const int port = config.port == 0
                         ? http_->bind_to_any_port(config.host)
                         : (http_->bind_to_port(config.host, config.port) ? config.port : -1);
    if (port < 0) {
        throw std::runtime_error("Could not listen on " + config.host + ":" +
                                 std::to_string(config.port) + ".");
    }
    if (config.publicUrl.empty()) {
        const bool v6 = config.host.find(':') != std::string::npos;
        state_.setPublicUrl("http://" + (v6 ? "[" + config.host + "]" : config.host) + ":" +
                            std::to_string(port) + "/");
    } else {
        state_.setPublicUrl(config.publicUrl);
    }
    return port;
}

void Server::run() {
    if (state_.stopping) {
        return;
    }
    running_ = true;
    sweeper_.sweep();
    sweeper_.start(state_.config.sweepInterval);
    http_->listen_after_bind();
    sweeper_.stop();
    running_ = false;
}

void Server::stop() {
    state_.stopping = true;
    // httplib ignores stop() until its accept loop runs; wait for it briefly when run()
    // has only just been called.
    for (int i = 0; i < 200 && running_ && !http_->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    http_->stop();
}

} // namespace pellix::server
