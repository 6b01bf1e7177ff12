// pellix-server under load, as a separate process on loopback: uploads for a new key
// against one holding 100,000 files, keep-alive against fresh connections, /limits with
// 200 slow connections open, and the service's peak memory under header floods.
// Usage: pellix-server-bench PATH-TO-pellix-server
#include "pellix-server/FileIndex.hpp"
#include "pellix-server/KeyRing.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pellix::server;
using Steady = std::chrono::steady_clock;

// One client connection, blocking, closed with the object.
class Client {
  public:
    explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Turns off Nagle's algorithm, so a small request leaves at once instead of waiting for an
        // acknowledgement, which would add delay to every round trip.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("connect failed");
        }
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool send(const std::string& text) const {
        std::size_t sent = 0;
        while (sent < text.size()) {
            // MSG_NOSIGNAL keeps a peer that closed the connection from raising SIGPIPE, so that
            // case becomes a failed send instead.
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The status of one answer, its body read whole; 0 when the connection ended first.
    int answer() {
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            if (!fill()) {
                return 0;
            }
        }
        const auto end = buffer_.find("\r\n\r\n") + 4;
        // The status code follows the 9 characters of "HTTP/1.1 ": "HTTP/1.1 201 Created" gives
        // 201.
        const int status = std::stoi(buffer_.substr(9, 3));
        std::size_t length = 0;
        // The header name is matched case-sensitively and only inside the head; an answer without
        // it is taken to have no body.
        if (const auto at = buffer_.find("Content-Length: "); at != std::string::npos && at < end) {
            length = std::stoul(buffer_.substr(at + 16));
        }
        while (buffer_.size() < end + length) {
            if (!fill()) {
                return 0;
            }
        }
        // Only this answer's bytes are dropped; anything after them stays in buffer_ for the next
        // call on a kept-alive connection.
        buffer_.erase(0, end + length);
        return status;
    }

  private:
    bool fill() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string buffer_;
};

// The service as a child process on a free port.
class Service {
  public:
    Service(const std::string& program, const std::filesystem::path& data) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipeFds[1], 1);
            // stdout goes to the pipe the parent reads the port from; stderr goes to /dev/null, so
            // the service's messages do not mix with the results.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2);
            ::execl(program.c_str(), program.c_str(), "serve", "--listen", "127.0.0.1:0", "--data",
                    data.c_str(), "--max-connections-per-address", "1000", nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string line;
        char c = 0;
        // Reads one byte at a time up to the first newline. When exec fails, the child exits with
        // 127, the pipe closes, and the empty line fails the check below.
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(pipeFds[0]);
        const auto colon = line.rfind(':');
        if (colon == std::string::npos) {
            throw std::runtime_error("pellix-server did not start: " + line);
        }
        port_ = std::stoi(line.substr(colon + 1));
    }
    // SIGTERM and then waitpid, so the child has been reaped before the caller goes on to remove
    // its data directory.
    ~Service() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    int port() const { return port_; }
    // Peak resident memory so far, in MB.
    double peakMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) {
                // VmHWM is given in kB; std::stod skips the spaces after the colon and stops
                // before " kB", so "VmHWM:   20480 kB" gives 20.0.
                return std::stod(line.substr(6)) / 1024.0;
            }
        }
        // -1 when no VmHWM line was read, for example once the process is gone and its status file
        // cannot be opened.
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

double perSecond(int count, Steady::duration elapsed) {
    // 300 requests in 0.5 s give 600 per second.
    return count / std::chrono::duration<double>(elapsed).count();
}

std::string uploadRequest(const std::string& key) {
    const std::string boundary = "bench-boundary";
    // One multipart part of 1000 'u' bytes; Content-Length is computed from the body, so the
    // request ends exactly where the next one may begin on the same connection.
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"small.bin\"\r\n\r\n" +
                             std::string(1000, 'u') + "\r\n--" + boundary + "--\r\n";
    return "POST /upload HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " + key +
           "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// 1 KB uploads per second on one keep-alive connection.
double uploads(int port, const std::string& key, int count) {
    Client client(port);
    const std::string request = uploadRequest(key);
    const auto start = Steady::now();
    for (int i = 0; i < count; ++i) {
        // Any status other than 201, or a connection that ended first (answer 0), aborts the
        // benchmark.
        if (!client.send(request) || client.answer() != 201) {
            throw std::runtime_error("an upload failed");
        }
    }
    return perSecond(count, Steady::now() - start);
}

// GET /limits per second, on one connection or a new one each time.
double limits(int port, int count, bool keepAlive) {
    const std::string request = std::string("GET /limits HTTP/1.1\r\nHost: bench\r\n") +
                                (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
    std::unique_ptr<Client> client;
    const auto start = Steady::now();
    for (int i = 0; i < count; ++i) {
        // Reassigning client destroys the previous Client and closes its socket, so without
        // keep-alive at most one connection is open at a time.
        if (!client || !keepAlive) {
            client = std::make_unique<Client>(port);
        }
        if (!client->send(request) || client->answer() != 200) {
            throw std::runtime_error("a /limits request failed");
        }
    }
    return perSecond(count, Steady::now() - start);
}

struct Comparison {
    double first = 0;
    double second = 0;
    // The median of the rounds' ratios second / first: a burst of other work on the
    // machine spoils one round, not the figure.
    double ratio = 0;
};

// Alternating rounds of two measurements, so that both see the same machine.
template <typename First, typename Second>
Comparison compare(First&& first, Second&& second, int rounds = 7) {
    Comparison result;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double a = first();
        const double b = second();
        result.first += a / rounds;
        result.second += b / rounds;
        // Each ratio pairs the two measurements of one round; the averages of first and second are
        // kept alongside.
        ratios.push_back(b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    // With the default 7 rounds, index 3 of the sorted ratios is the middle one.
    result.ratio = ratios[ratios.size() / 2];
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pellix-server-bench PATH-TO-pellix-server\n";
        return 2;
    }
    // The process id in the name keeps runs started at the same time from sharing a directory.
    const auto data = std::filesystem::temp_directory_path() /
                      ("pellix-server-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::string fresh;
    std::string busy;
    {
        Database db(data / "pellix.sqlite3");
        KeyRing keys(db);
        FileIndex files(db);
        const auto now = std::chrono::system_clock::now();
        fresh = keys.add(PlanKind::pro, now);
        busy = keys.add(PlanKind::pro, now);
        std::vector<FileRecord> held;
        // The 100,000 records are built in memory first and added with a single files.add call.
        for (int i = 0; i < 100'000; ++i) {
            held.push_back(FileRecord{"held" + std::to_string(i), "held.bin", 1000,
                                      "application/octet-stream", 2, now, std::nullopt});
        }
        files.add(held, std::nullopt, now);
    }
    int status = 0;
    try {
        const Service service(argv[1], data);
        const int port = service.port();

        // Each round measures 300 uploads with fresh and then with busy; ratio is busy's rate over
        // fresh's.
        const auto keys = compare([&] { return uploads(port, fresh, 300); },
                                  [&] { return uploads(port, busy, 300); });
        std::printf("1 KB uploads/s: new key %.0f, key holding 100,000 files %.0f, ratio %.2f "
                    "(target >= 0.9)\n",
                    keys.first, keys.second, keys.ratio);

        // Fresh connections are measured first here, so a ratio above 1 means keep-alive is
        // faster.
        const auto reuse = compare([&] { return limits(port, 1000, false); },
                                   [&] { return limits(port, 1000, true); });
        std::printf("/limits/s: fresh connections %.0f, keep-alive %.0f, ratio %.2f "
                    "(target >= 1)\n",
                    reuse.first, reuse.second, reuse.ratio);

        const auto slow =
            compare([&] { return limits(port, 1000, false); },
                    [&] {
                        std::vector<std::unique_ptr<Client>> held;
                        for (int i = 0; i < 200; ++i) {
                            held.push_back(std::make_unique<Client>(port));
                            // Each of these connections sends an unfinished header line and stops.
                            // held keeps them all open during the timed limits run and closes them
                            // when the lambda returns. Opening them is not timed, since limits
                            // times only its own loop.
                            held.back()->send("GET /limits HTTP/1.1\r\nHost: bench\r\nX-Slow: ");
                        }
                        return limits(port, 1000, false);
                    });
        std::printf("/limits/s on fresh connections: none slow %.0f, 200 slow connections open "
                    "%.0f, ratio %.2f (target >= 0.5)\n",
                    slow.first, slow.second, slow.ratio);

        const double before = service.peakMegabytes();
        std::string flood = "GET /limits HTTP/1.1\r\n";
        // Each header line is 18 bytes, so about 2.17 million of them follow the request line, and
        // the blank line that would end the head is never sent.
        while (flood.size() < 39'000'000) {
            flood += "X-Flood: 1234567\r\n";
        }
        std::vector<std::thread> floods;
        for (int i = 0; i < 8; ++i) {
            floods.emplace_back([&] {
                for (int j = 0; j < 3; ++j) {
                    Client client(port);
                    // The result of the send and the answer are both ignored; only the service's
                    // memory afterwards is reported. answer() returns once the service answers or
                    // closes the connection.
                    client.send(flood);
                    client.answer();
                }
            });
        }
        for (auto& thread : floods) {
            thread.join();
        }
        // VmHWM is a high-water mark, so the second figure includes the peak reached during the
        // floods.
        std::printf("peak memory: %.1f MB before, %.1f MB after 24 floods of 39 MB of headers "
                    "(8 at a time) (target <= 50 MB)\n",
                    before, service.peakMegabytes());
    } catch (const std::exception& error) {
        std::cerr << "pellix-server-bench: " << error.what() << '\n';
        status = 1;
    }
    // Runs after service has been destroyed at the end of the try block, so the child has exited.
    // It also runs after a caught error.
    std::filesystem::remove_all(data);
    return status;
}
