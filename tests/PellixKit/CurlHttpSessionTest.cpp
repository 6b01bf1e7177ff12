/*
 * Exercises CurlHttpSession against a local FixtureServer that queues scripted replies and records
 * each request it receives, so every test checks both what the session returns and what actually
 * went over the wire. Each test gets a fresh temporary directory, server and session. Upload
 * bodies come from files written by bodyFile, and the session is built with a one-second limit
 * that the timing tests measure against. The tests cover the headers and body sent, connection
 * reuse, refusal of redirects, other schemes and header line breaks, transport failures, progress
 * reports and downloads into a file.
 */
#include "PellixKit/net/internal/CurlHttpSession.hpp"

#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pellix {
namespace {

using testing::FixtureServer;
using testing::Reply;
using namespace std::chrono_literals;

class CurlHttpSessionTest : public ::testing::Test {
  protected:
    // Writes `contents` byte for byte into a new file in the test's directory and returns its
    // path, for use as an upload body.
    std::filesystem::path bodyFile(const std::string& contents) {
        // The pre-incremented counter gives body-1, body-2 and so on, so a second body in the same
        // test never overwrites the first.
        auto path = dir / ("body-" + std::to_string(++files));
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    HttpRequest post(const std::string& path) {
        HttpRequest request;
        request.method = "POST";
        request.url = server.url(path);
        return request;
    }

    // Members are built in declaration order, so the directory exists before any body file is
    // written and the server is listening before the session is used.
    testing::TempDir dir;
    int files = 0;
    FixtureServer server;
    // One second is the inactivity limit that the silent and trickling replies below are timed
    // against.
    CurlHttpSession session{1s};
};

TEST_F(CurlHttpSessionTest, SendsTheFileAsABodyOfKnownLengthWithOnlyTheGivenHeaders) {
    server.respond(201, "stored");
    // The explicit length of 6 keeps the embedded NUL, which would otherwise end the string after
    // "a", and the CRLF checks that the body goes out unaltered.
    const std::string contents("a\0b\r\nc", 6);
    HttpRequest request = post("/api/upload");
    // The empty value is expected to arrive as an empty header, not be dropped.
    request.headers = {{"Content-Type", "multipart/form-data; boundary=B"}, {"X-Expires-In", ""}};

    const HttpResponse response = session.upload(request, bodyFile(contents), {});

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "stored");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/upload");
    EXPECT_EQ(sent.body, contents);
    // The size comes from the file, so the body is sent with a Content-Length and not chunked.
    EXPECT_EQ(sent.header("Content-Length"), "6");
    EXPECT_EQ(sent.header("Content-Type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(sent.header("X-Expires-In"), "");
    // No header is added beyond the given ones: no Expect, no Transfer-Encoding and no
    // Authorization.
    EXPECT_EQ(sent.header("Expect"), std::nullopt);
    EXPECT_EQ(sent.header("Transfer-Encoding"), std::nullopt);
    EXPECT_EQ(sent.header("Authorization"), std::nullopt);
}

TEST_F(CurlHttpSessionTest, PlainRequestsCarryNoBodyAndReuseTheConnection) {
    server.respond(200, "first");
    server.respond(204);
    HttpRequest get;
    // The method is left unset, and the server records GET, which is the default.
    get.url = server.url("/stats");
    get.headers = {{"Authorization", "Bearer k"}};
    HttpRequest remove;
    remove.method = "DELETE";
    remove.url = server.url("/f/x.png");

    const HttpResponse first = session.data(get);
    const HttpResponse second = session.data(remove);

    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "first");
    EXPECT_EQ(second.status, 204);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer k");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].target, "/f/x.png");
    EXPECT_EQ(requests[1].body, "");
    // Both requests went over a single connection, so the session keeps it open between calls.
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(CurlHttpSessionTest, ARedirectIsAnAnswerNotFollowed) {
    server.respond(302, "", {{"Location", server.url("/elsewhere")}});
    HttpRequest request;
    request.url = server.url("/limits");
    // The 302 comes back as the result, and the server saw only one request, so the Location was
    // not followed.
    EXPECT_EQ(session.data(request).status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpSessionTest, OnlyHttpAndHttpsAreSpoken) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        HttpRequest request;
        request.url = url;
        // Streaming the URL names which scheme failed if one is let through.
        EXPECT_THROW(session.data(request), TransportError) << url;
    }
}

TEST_F(CurlHttpSessionTest, AHeaderWithALineBreakIsRefusedBeforeSending) {
    server.respond(200);
    HttpRequest request;
    request.url = server.url("/stats");
    request.headers = {{"Authorization", "Bearer k\r\nX-Injected: 1"}};
    EXPECT_THROW(session.data(request), TransportError);
    // The server saw nothing at all, so the CRLF in the value was caught before any connection was
    // made.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpSessionTest, AClosedPortIsATransportErrorWithCurlsDetailedText) {
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/limits";
    try {
        session.data(request);
        FAIL() << "expected a transport error";
    } catch (const TransportError& error) {
        // The message carries curl's own wording, including the host and port that refused.
        EXPECT_NE(std::string(error.what()).find("Failed to connect to 127.0.0.1 port"),
                  std::string::npos)
            << error.what();
    }
}

// The reply never comes, so after one second with no data the session throws instead of waiting.
TEST_F(CurlHttpSessionTest, ASilentServerIsGivenUpAfterTheInactivityLimit) {
    Reply silent;
    silent.behaviour = Reply::Behaviour::neverAnswer;
    server.respond(silent);
    EXPECT_THROW(session.upload(post("/upload"), bodyFile("body"), {}), TransportError);
    // The whole body still reached the server before it went silent, so the limit applies to
    // waiting for the answer.
    EXPECT_EQ(server.requests().at(0).body, "body");
}

// Each 200 ms pause stays under the one-second inactivity limit, so the transfer keeps going even
// though the total runs longer.
TEST_F(CurlHttpSessionTest, AnAnswerThatKeepsMovingMayTakeLongerThanTheLimit) {
    Reply slow;
    slow.status = 201;
    slow.body = "0123456789";
    slow.behaviour = Reply::Behaviour::trickle;
    slow.pause = 200ms; // two seconds in all against a limit of one
    server.respond(slow);
    const HttpResponse response = session.upload(post("/upload"), bodyFile("x"), {});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "0123456789");
}

TEST_F(CurlHttpSessionTest, AConnectionLostMidBodyIsATransportError) {
    Reply cut;
    cut.behaviour = Reply::Behaviour::closeMidBody;
    server.respond(cut);
    // 4 << 20 is 4 MiB, enough that the server cuts the connection while the body is still being
    // sent.
    EXPECT_THROW(session.upload(post("/upload"), bodyFile(std::string(4 << 20, 'x')), {}),
                 TransportError);
}

// A server may answer and close before reading the whole body; the session returns that answer
// instead of a transport error.
TEST_F(CurlHttpSessionTest, AnEarlyRefusalIsTheAnswerEvenThoughTheBodyCouldNotBeSent) {
    Reply early;
    early.status = 413;
    early.body = R"({"error":"too big"})";
    early.behaviour = Reply::Behaviour::answerEarly;
    server.respond(early);
    // Far more than the socket buffers hold, so the server closes while curl is still sending.
    const HttpResponse response =
        session.upload(post("/upload"), bodyFile(std::string(16 << 20, 'x')), {});
    EXPECT_EQ(response.status, 413);
    EXPECT_EQ(response.body, R"({"error":"too big"})");
    // The server received fewer than the 16 MiB (16 << 20 bytes), confirming it refused partway
    // through.
    EXPECT_LT(server.requests().at(0).body.size(), std::size_t{16 << 20});
}

// With a 3 MiB body the callback is called several times, with fractions that never go down, start
// above zero and end at exactly 1.0.
TEST_F(CurlHttpSessionTest, ProgressRisesToOneAsTheBodyGoesOut) {
    server.respond(201);
    std::vector<double> fractions;
    session.upload(post("/upload"), bodyFile(std::string(3 << 20, 'x')),
                   [&](double fraction) { fractions.push_back(fraction); });
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
}

TEST_F(CurlHttpSessionTest, AnEmptyBodyReportsNoProgress) {
    server.respond(201);
    int reports = 0;
    session.upload(post("/upload"), bodyFile(""), [&](double) { ++reports; });
    // With zero bytes to send there is no fraction to report, so the callback is never called,
    // while Content-Length is still 0.
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(server.requests().at(0).header("Content-Length"), "0");
}

// The callback's own std::logic_error comes back out of upload unchanged, not wrapped as a
// TransportError.
TEST_F(CurlHttpSessionTest, AnExceptionFromTheProgressCallbackEndsTheTransferAndComesBack) {
    server.respond(201);
    EXPECT_THROW(session.upload(post("/upload"), bodyFile(std::string(1 << 20, 'x')),
                                [](double) { throw std::logic_error("stop"); }),
                 std::logic_error);
}

TEST_F(CurlHttpSessionTest, AMissingBodyFileIsAFileError) {
    // A missing body file fails as a file error before any request is made, as the empty request
    // list shows.
    EXPECT_THROW(session.upload(post("/upload"), dir / "gone", {}), std::system_error);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpSessionTest, ADownloadGoesIntoItsFileWithProgressAndWithinItsLimit) {
    // Larger than an answer held in memory may be.
    const std::string contents(answerLimit + (1 << 20), 'd');
    server.respond(200, contents);
    std::vector<double> fractions;
    const HttpRequest get{"GET", server.url("/release"), {}};
    const HttpResponse response =
        session.download(get, dir / "release", static_cast<std::int64_t>(contents.size()),
                         [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_EQ(response.status, 200);
    // The body goes to the file, so the response's own body stays empty.
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(std::filesystem::file_size(dir / "release"), contents.size());
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);

    // The third argument is a ceiling: 1000 bytes against the larger answer throws AnswerTooLarge.
    EXPECT_THROW(session.download(get, dir / "short", 1000, {}), AnswerTooLarge);
    // A destination in a folder that does not exist fails as a file error.
    EXPECT_THROW(session.download(get, dir / "no" / "such" / "folder", 1000, {}),
                 std::system_error);
}

TEST(HttpSessionShared, IsOneSessionForTheWholeProcess) {
    // Each call returns the same pointer, and it is a CurlHttpSession.
    EXPECT_EQ(HttpSession::shared(), HttpSession::shared());
    EXPECT_NE(dynamic_cast<CurlHttpSession*>(HttpSession::shared().get()), nullptr);
}

} // namespace
} // namespace pellix
