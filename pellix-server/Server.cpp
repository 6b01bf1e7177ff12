/*
 * Wires the service together: the constructor removes orphans through the sweeper and gives
 * HttpServer three handlers, route for each request head, failed for thrown errors and a logger
 * for every answer. route refuses bad heads first, then dispatches by path to the upload and file
 * routes, stats, limits, the account page or a redirect. bind sets the public URL the account page
 * shows; run starts the sweeper and HTTP threads and blocks until stop.
 */
#include "pellix-server/Server.hpp"

#include "pellix-server/AccountPage.hpp"
#include "pellix-server/FileRoute.hpp"
#include "pellix-server/HttpRefusal.hpp"
#include "pellix-server/Responses.hpp"
#include "pellix-server/UploadRoute.hpp"

#include "PellixKit/records/Standing.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace pellix::server {

namespace {

// The request's path as sent, without its query, with anything unprintable escaped so one
// request is always one line. Keys travel only in headers, so none can appear here.
std::string loggedPath(const HttpRequest& request) {
    // Each byte below 0x20 or from 0x7F up becomes \xHH, so a 0x0A byte logs as \x0A, which with
    // its terminator fills the five-byte buffer; an empty target logs as "-".
    std::string out;
    for (const char c : request.target) {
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

void log(const HttpRequest& request, const HttpAnswer& answer, std::chrono::milliseconds elapsed,
         const std::string& client) {
    std::ostringstream line;
    // One line per answer: method, path, status, request Content-Length (0 when absent), answer
    // body size, elapsed milliseconds and client, with "-" for an empty method or client.
    line << (request.method.empty() ? "-" : request.method) << ' ' << loggedPath(request) << ' '
         << answer.status << " in=" << request.contentLength().value_or(0)
         << " out=" << answer.bodySize() << ' ' << elapsed.count()
         << "ms client=" << (client.empty() ? "-" : client) << '\n';
    std::cerr << line.str() << std::flush;
}

HttpAnswer failed(const std::exception_ptr& error) {
    // Rethrows only to reach the exception's message for the log; the client always gets the same
    // generic 500.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        std::cerr << "pellix-server: " << caught.what() << '\n';
    } catch (...) {
        std::cerr << "pellix-server: unknown failure\n";
    }
    return Responses::refusal(
        HttpRefusal(500, "Something went wrong on the service. Try again later."));
}

// The methods an address takes, for 405 and its Allow header; empty for unknown addresses.
std::string allowedAt(const std::string& path) {
    if (path == "/upload") {
        return "POST";
    }
    // Any path starting with /f/ counts, whatever follows it.
    if (path.rfind("/f/", 0) == 0) {
        return "GET, HEAD, DELETE";
    }
    if (path == "/" || path == "/app" || path == "/stats" || path == "/limits") {
        return "GET, HEAD";
    }
    return "";
}

// Refusals that need only the request head: ambiguous lengths (a smuggling risk behind a
// proxy), too many headers, a method the address does not take, an unknown address.
std::optional<HttpAnswer> refusedByHead(const HttpRequest& request, std::size_t maxHeaders) {
    // Repeated Content-Length headers pass only when every one equals the first.
    const auto lengths = request.headersNamed("Content-Length");
    for (const auto& length : lengths) {
        if (length != lengths.front()) {
            return Responses::refusal(
                HttpRefusal(400, "The request has more than one Content-Length, and they differ."));
        }
    }
    if (!lengths.empty() && request.header("Transfer-Encoding")) {
        return Responses::refusal(
            HttpRefusal(400, "The request has both a Content-Length and a Transfer-Encoding."));
    }
    if (request.headers.size() > maxHeaders) {
        return Responses::refusal(HttpRefusal(431, "The request has more than " +
                                                       std::to_string(maxHeaders) + " headers."));
    }
    const std::string allowed = allowedAt(request.path);
    // An unknown path gets 404 before its method is looked at.
    if (allowed.empty()) {
        return Responses::refusal(HttpRefusal(404, "There is nothing at this address."));
    }
    // Wrapping the list makes each method a whole word: for "GET, HEAD, DELETE" and HEAD, " HEAD,"
    // is found in ", GET, HEAD, DELETE,", while a method such as GE is not.
    if ((", " + allowed + ",").find(" " + request.method + ",") == std::string::npos) {
        HttpAnswer answer =
            Responses::refusal(HttpRefusal(405, "This address does not take that method."));
        answer.setHeader("Allow", allowed);
        return answer;
    }
    return std::nullopt;
}

} // namespace

Server::Server(ServerConfig config, const Clock& clock)
    : state_(std::move(config), clock), sweeper_(state_.files, state_.blobs, clock),
      uploads_(std::make_unique<UploadRoute>(state_)), files_(std::make_unique<FileRoute>(state_)) {
    // Runs before the HTTP server exists, so no request is served while orphans are removed.
    sweeper_.removeOrphans();
    http_ = std::make_unique<HttpServer>(
        state_.config.http,
        HttpServer::Handlers{[this](const HttpRequest& request) { return route(request); }, failed,
                             [this](const HttpRequest& request, const HttpAnswer& answer,
                                    std::chrono::milliseconds elapsed) {
                                 // The address the per-address limit counts, so that the two always
                                 // agree.
                                 log(request, answer, elapsed,
                                     state_.config.trustedProxies.clientOf(request));
                             }});
}

Server::~Server() {
    // stop() sets the stopping flag and wakes run() before the HttpServer is destroyed.
    stop();
    http_.reset();
}

std::variant<HttpAnswer, std::unique_ptr<BodyReader>> Server::route(const HttpRequest& request) {
    // Past this check the path is one of /upload, /f/..., /stats, /limits, /app or /, so the final
    // else only ever answers /.
    if (auto refusal = refusedByHead(request, state_.config.http.headerLines)) {
        return std::move(*refusal);
    }
    const std::string& path = request.path;
    if (path == "/upload") {
        return uploads_->begin(request);
    }
    if (path.rfind("/f/", 0) == 0) {
        return request.method == "DELETE" ? files_->remove(request) : files_->get(request);
    }
    if (path == "/stats") {
        return stats(request);
    }
    if (path == "/limits") {
        return Responses::json(200, state_.limits().toJson());
    }
    HttpAnswer answer;
    if (path == "/app") {
        answer.setHeader("X-Content-Type-Options", "nosniff");
        answer.setBody(AccountPage::html(state_.config, state_.publicUrl()),
                       "text/html; charset=utf-8");
    } else {
        answer.status = 302;
        answer.setHeader("Location", "/app");
    }
    return answer;
}

HttpAnswer Server::stats(const HttpRequest& request) const {
    try {
        // HttpRefusals thrown here or by keyOf become error answers; any other exception leaves
        // this method.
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
        return Responses::json(200, standing.toJson());
    } catch (const HttpRefusal& refusal) {
        return Responses::refusal(refusal);
    }
}

int Server::bind() {
    const ServerConfig& config = state_.config;
    const int port = http_->bind(config.host, config.port);
    const bool v6 = config.host.find(':') != std::string::npos;
    listeningUrl_ =
        "http://" + (v6 ? "[" + config.host + "]" : config.host) + ":" + std::to_string(port) + "/";
    state_.setPublicUrl(config.publicUrl.empty() ? listeningUrl_ : config.publicUrl);
    return port;
}

void Server::run() {
    std::unique_lock lock(mutex_);
    // A stop() before run() makes run return without starting anything; stop sets the flag under
    // mutex_, so a stop between this check and the wait is not missed.
    if (state_.stopping) {
        return;
    }
    // One sweep runs before the periodic sweeper starts, and after the wake-up the HTTP server is
    // stopped before the sweeper.
    sweeper_.sweep();
    sweeper_.start(state_.config.sweepInterval);
    http_->start();
    stopped_.wait(lock, [this] { return state_.stopping.load(); });
    http_->stop();
    sweeper_.stop();
}

void Server::stop() {
    {
        const std::lock_guard lock(mutex_);
        state_.stopping = true;
    }
    stopped_.notify_all();
}

} // namespace pellix::server
