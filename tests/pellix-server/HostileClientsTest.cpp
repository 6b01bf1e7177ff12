/*
 * Checks that clients which stall, flood or half-close neither block other clients nor leave
 * anything stored. The fixture starts the service with a 3 s limit for a request head and a 5 s
 * limit for a body, then stores one 7000-byte file. othersAreServed fetches that file and /limits
 * with 1 s timeouts. HeldConnection sends raw bytes over a loopback socket and keeps the
 * connection open until it is destroyed. exchange sends a whole raw request, and the tests inspect
 * the raw answer it returns.
 */
#include "tests/pellix-server/RunningServer.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellix::server {
namespace {

using testing::exchange;
using testing::fileCount;
using testing::filePart;
using testing::multipartBody;

constexpr const char* boundary = "hostile-boundary";

// A connection that sent `text` and then holds still until the test is done with it.
class HeldConnection {
  public:
    // Failures to connect or send are ignored, since the test only needs the connection to sit
    // there. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and an empty text sends
    // nothing.
    HeldConnection(int port, const std::string& text) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            [[maybe_unused]] const auto sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        }
    }
    ~HeldConnection() { ::close(fd_); }
    int fd() const { return fd_; }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

  private:
    int fd_;
};

class HostileClients : public ::testing::Test {
  protected:
    HostileClients() {
        ServerConfig config;
        config.dataDir = dir.path();
        config.anonymousUploadsPerMinute = 0;
        config.http.headTimeout = std::chrono::seconds{3};
        config.http.bodyTimeout = std::chrono::seconds{5};
        server = std::make_unique<testing::RunningServer>(config, clock);
        const auto stored = upload("kept.bin", kept);
        // Keeps the path from "/f/" on, so othersAreServed can fetch the file by path through its
        // own client.
        file = stored.substr(stored.find("/f/"));
    }
    // The stored file's URL.
    std::string upload(const std::string& name, const std::string& bytes) const {
        const auto result = httplib::Client("127.0.0.1", server->port())
                                .Post("/upload", multipartBody({filePart(name, bytes)}, boundary),
                                      std::string("multipart/form-data; boundary=") + boundary);
        // A failed upload records a failure and yields "" without stopping the test.
        EXPECT_TRUE(result && result->status == 201);
        return result ? nlohmann::json::parse(result->body)["files"][0]["url"].get<std::string>()
                      : "";
    }
    // Another client, with little patience, still gets its answers and the stored file.
    void othersAreServed() const {
        httplib::Client other("127.0.0.1", server->port());
        // The one-second limits make a blocked server fail this check quickly instead of hanging
        // the test.
        other.set_connection_timeout(std::chrono::seconds{1});
        other.set_read_timeout(std::chrono::seconds{1});
        const auto limits = other.Get("/limits");
        ASSERT_TRUE(limits);
        EXPECT_EQ(limits->status, 200);
        const auto back = other.Get(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->body, kept);
    }
    // A head that promises `length` body bytes; with 100000, the slow-body case sends almost none
    // of them.
    std::string uploadHead(std::size_t length) const {
        return std::string("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                           "multipart/form-data; boundary=") +
               boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    }

    pellix::testing::TempDir dir;
    testing::ManualClock clock;
    std::unique_ptr<testing::RunningServer> server;
    const std::string kept = std::string(7000, 'k');
    std::string file;
};

TEST_F(HostileClients, ThoseThatHoldStillDoNotStopTheOthers) {
    const struct {
        std::string name;
        std::string sent;
    } cases[] = {
        {"slow head", "GET /limits HTTP/1.1\r\nHost: x\r\nX-Slow: "},
        {"slow body", uploadHead(100000) + "--" + boundary},
        {"no request at all", ""},
    };
    // Three ways to hold still: an unfinished header line, a body barely begun, and nothing sent
    // at all.
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The connections close when `held` goes out of scope at the end of each pass.
        std::vector<std::unique_ptr<HeldConnection>> held;
        // More than the threads that serve connections, several times over.
        for (int i = 0; i < 40; ++i) {
            held.push_back(std::make_unique<HeldConnection>(server->port(), example.sent));
        }
        othersAreServed();
    }
    // Only the file stored by the fixture is there, so no held upload left a blob.
    EXPECT_EQ(fileCount(dir / "blobs"), 1u);
}

TEST_F(HostileClients, AHeadMustArriveWithinItsTimeEvenWhenItKeepsComing) {
    // The head's time is 3 s here. A client that never finishes its head is closed then,
    // not merely after 3 s of silence: it sends a byte 2 s in, so only the deadline for the
    // head as a whole can close it before 5 s.
    const auto start = std::chrono::steady_clock::now();
    const HeldConnection held(server->port(), "GET /limits HTTP/1.1\r\nX-Slow: ");
    const int fd = held.fd();
    pollfd wait{fd, POLLIN, 0};
    // No data and no close may arrive within the first 2 s, because the 3 s limit has not yet
    // passed.
    EXPECT_EQ(::poll(&wait, 1, 2000), 0) << "closed before its time";
    ::send(fd, "a", 1, MSG_NOSIGNAL);
    char byte = 0;
    // By about 4.5 s the head's 3 s has run out even though a byte came at 2 s, so the socket must
    // be readable.
    EXPECT_EQ(::poll(&wait, 1, 2500), 1);
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0) << "closed, with no answer";
    // 4.6 s is below the 5 s at which a 3 s silence limit, restarted by that byte, would close the
    // connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4600));
    othersAreServed();
}

TEST_F(HostileClients, ThoseThatSendTooMuchAreRefusedAndTheOthersServed) {
    std::string flood = "GET /limits HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 200000; ++i) {
        flood.append("X-").append(std::to_string(i)).append(": y\r\n");
    }
    std::string many = "GET /limits HTTP/1.1\r\n";
    for (int i = 0; i < 150; ++i) {
        many.append("A").append(std::to_string(i)).append(": b\r\n");
    }
    // 781 ranges that each cover the whole 7000-byte file; the answer must be one 200 of at most
    // 8000 bytes, not the file repeated.
    std::string ranges = "bytes=0-6999";
    for (int i = 0; i < 780; ++i) {
        ranges += ",0-6999";
    }
    const struct {
        std::string name;
        std::string request;
        std::string status;
        std::size_t atMostBytes;
    } cases[] = {
        {"header flood", flood + "\r\n", "431", 2000},
        {"more header lines than allowed", many + "Connection: close\r\n\r\n", "431", 2000},
        {"range flood",
         "GET " + file + " HTTP/1.1\r\nConnection: close\r\nRange: " + ranges + "\r\n\r\n", "200",
         8000},
        {"conflicting lengths",
         "POST /upload HTTP/1.1\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n0123456789",
         "400", 2000},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const std::string answer = exchange(server->port(), example.request, false);
        // "HTTP/1.1 " plus a three-digit status is 12 characters.
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + example.status) << answer.substr(0, 200);
        EXPECT_LE(answer.size(), example.atMostBytes);
        othersAreServed();
    }
    EXPECT_EQ(fileCount(dir / "blobs"), 1u);
}

TEST_F(HostileClients, HalfClosedClientsStillGetTheirAnswers) {
    const std::string body = multipartBody({filePart("half.txt", "half closed")}, boundary);
    std::string head = uploadHead(body.size());
    // Inserted before the final CRLF, so the header lands inside the head, ahead of the blank
    // line.
    head.insert(head.size() - 2, "Connection: close\r\n");
    const std::string stored = exchange(server->port(), head + body, true);
    ASSERT_EQ(stored.substr(0, 12), "HTTP/1.1 201") << stored;
    const std::string url =
        nlohmann::json::parse(stored.substr(stored.find("\r\n\r\n") + 4)).at("files")[0]["url"];
    const std::string fetched = exchange(
        server->port(),
        "GET " + url.substr(url.find("/f/")) + " HTTP/1.1\r\nConnection: close\r\n\r\n", true);
    EXPECT_EQ(fetched.substr(0, 12), "HTTP/1.1 200") << fetched;
    // "half closed" is 11 bytes, so the answer must end with the whole stored body.
    EXPECT_EQ(fetched.substr(fetched.size() - 11), "half closed");
    othersAreServed();
}

} // namespace
} // namespace pellix::server
