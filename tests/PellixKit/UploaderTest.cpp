/*
 * Drives Uploader against a local FixtureServer through a real curl session, checking several
 * things: the upload request byte for byte, which headers are sent, how each status and answer
 * body becomes an UploadError, faults in mid-transfer, progress reports, and the check, limits and
 * delete requests. Each test queues an answer with server.respond, makes one or more calls, then
 * inspects server.requests() for what actually went out. Errors are caught through uploadError and
 * compared whole, so kind and text both count. An upload writes its body to a temporary file
 * first, so a missing temporary directory stops it before any request.
 */
#include "PellixKit/net/Uploader.hpp"

#include "PellixKit/net/internal/CurlHttpSession.hpp"
#include "PellixKit/records/IsoDate.hpp"
#include "tests/support/BodyFileDir.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace pellix {
namespace {

using testing::FixtureServer;
using testing::Reply;
using namespace std::chrono_literals;

// A created-style answer in the service's snake_case form, holding one stored file whose expiry
// has whole seconds so that it parses.
const char* const oneFile =
    R"({"files":[{"url":"http://files.test/f/a.png","name":"a.png","size_bytes":3,)"
    R"("expires_at":"2025-01-31T14:25:30Z"}]})";

// Runs the call and hands back the UploadError it throws. If nothing is thrown, it records a
// non-fatal failure and returns a placeholder error so the calling assertion can still run. Other
// exception types are not caught here.
UploadError uploadError(const std::function<void()>& call) {
    try {
        call();
    } catch (const UploadError& error) {
        return error;
    }
    ADD_FAILURE() << "no UploadError was thrown";
    return UploadError::unreadable("no error");
}

// Every test runs with its own temporary directory, which must be empty again afterwards:
// the body file is gone whatever the outcome.
class UploaderTest : public ::testing::Test {
  protected:
    // Builds a fresh Uploader whose base URL is the server's /api path; requests land under it, as
    // /api/upload, /api/stats and /api/limits show. The token defaults to tok, and nullopt means
    // no key at all.
    Uploader uploader(std::optional<std::string> token = "tok") const {
        return Uploader(*Url::parse(server.url("/api")), std::move(token), session);
    }

    // rfind with position 0 is a starts-with test, and the boundary is whatever follows the
    // prefix.
    static std::string boundaryOf(const testing::RecordedRequest& request) {
        const std::string prefix = "multipart/form-data; boundary=";
        const std::string type = request.header("Content-Type").value_or("");
        EXPECT_EQ(type.rfind(prefix, 0), 0u) << type;
        return type.substr(prefix.size());
    }

    // Declared first, so members are destroyed in reverse order and the directory outlives the
    // server and the session.
    testing::BodyFileDir tmp;
    FixtureServer server;
    // Shared by every Uploader a test builds; the one-second argument is the inactivity limit that
    // the fault and unreachable cases rely on.
    std::shared_ptr<HttpSession> session = std::make_shared<CurlHttpSession>(1s);
    // Two payloads whose extensions pick different part types. The first is built with an explicit
    // length of 8 so its embedded NUL byte is kept rather than ending the string.
    const std::vector<Payload> payloads{{"a.png", std::string("\x89PNG\r\n\0x", 8)},
                                        {"b.txt", "hello\n"}};
};

TEST_F(UploaderTest, SendsOneMultipartRequestByteForByte) {
    server.respond(201, oneFile);

    // The answer's snake_case fields come back as StoredFile values, and 7d is passed on as the
    // expiry header.
    const auto stored = uploader().upload(payloads, "7d");

    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].url.text(), "http://files.test/f/a.png");
    EXPECT_EQ(stored[0].sizeBytes, 3);
    EXPECT_EQ(stored[0].expiresAt, IsoDate::parse("2025-01-31T14:25:30Z"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/upload");
    const std::string boundary = boundaryOf(sent);
    // The boundary is a fixed prefix followed by an upper-case version-4 UUID, so it differs from
    // one request to the next, as the following test checks.
    EXPECT_TRUE(std::regex_match(
        boundary, std::regex("pellix-shot-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                             "[0-9A-F]{12}")))
        << boundary;
    // Each part is a dash-dash boundary line, a form-data disposition named file with the file
    // name, a content type taken from the extension, a blank line, and the raw bytes followed by
    // CRLF. The body has nothing before the first boundary and closes with the boundary, two
    // dashes and a final CRLF.
    const std::string expected =
        "--" + boundary +
        "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n"
        "\r\n" +
        std::string("\x89PNG\r\n\0x", 8) + "\r\n--" + boundary +
        "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"b.txt\"\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "hello\n\r\n--" +
        boundary + "--\r\n";
    EXPECT_EQ(sent.body, expected);
    // The token goes out as a Bearer credential and the expiry text unchanged, while curl's Expect
    // header must not appear at all.
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
    EXPECT_EQ(sent.header("X-Expires-In"), "7d");
    EXPECT_EQ(sent.header("Expect"), std::nullopt);
}

TEST_F(UploaderTest, EachUploadHasItsOwnBoundary) {
    // One queued answer serves both requests, and an empty files array gives an empty result
    // rather than an error.
    server.respond(201, R"({"files":[]})");
    EXPECT_TRUE(uploader().upload(payloads, std::nullopt).empty());
    uploader().upload(payloads, std::nullopt);
    const auto requests = server.requests();
    EXPECT_NE(boundaryOf(requests[0]), boundaryOf(requests[1]));
}

// Inputs token and expiresIn, plus the Authorization and X-Expires-In values expected in the
// request; nullopt means the header must be absent.
struct HeaderCase {
    std::optional<std::string> token;
    std::optional<std::string> expiresIn;
    std::optional<std::string> authorization;
    std::optional<std::string> expiresHeader;
};

class UploaderHeaders : public UploaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(UploaderHeaders, SendsOnlyTheHeadersThatApply) {
    server.respond(201, R"({"files":[]})");
    uploader(GetParam().token).upload(payloads, GetParam().expiresIn);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Authorization"), GetParam().authorization);
    EXPECT_EQ(sent.header("X-Expires-In"), GetParam().expiresHeader);
}

// Rows: neither header; both headers; an empty expiry, which is still sent as an empty header; and
// an empty key, which still gives Bearer with nothing after it.
INSTANTIATE_TEST_SUITE_P(Table, UploaderHeaders,
                         ::testing::Values(HeaderCase{std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt},
                                           HeaderCase{"k", "30m", "Bearer k", "30m"},
                                           HeaderCase{std::nullopt, "", std::nullopt, ""},
                                           // An empty key is still a key.
                                           HeaderCase{"", std::nullopt, "Bearer ", std::nullopt}));

TEST_F(UploaderTest, NothingToSendWritesAndSendsNothing) {
    server.respond(201, R"({"files":[]})");
    // An empty payload list fails with nothingToSend before any request is made.
    EXPECT_EQ(uploadError([&] { uploader().upload({}, "7d"); }), UploadError::nothingToSend());
    EXPECT_TRUE(server.requests().empty());
}

struct AnswerCase {
    int status;
    std::string body;
    UploadError expected;
};

class UploaderAnswers : public UploaderTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UploaderAnswers, EveryAnswerButACreatedOneIsAnError) {
    server.respond(GetParam().status, GetParam().body);
    const UploadError error = uploadError([&] { uploader().upload(payloads, "1h"); });
    EXPECT_EQ(error, GetParam().expected) << error.what();
}

// The fixed 413 text, used whenever the answer gives no non-empty error string.
const char* const tooLarge =
    "That file is larger than this instance, or something in front of it, will take.";

// Success needs status 201. Otherwise the reason is the object's error string with control
// characters replaced, falling back by status to fixed texts for 401, 413 and 429, and to The
// server answered N for the rest. An answer over the size cap is unreadable whatever its status. A
// 201 answer that does not parse names the missing or wrong member and its files index.
INSTANTIATE_TEST_SUITE_P(
    Table, UploaderAnswers,
    ::testing::Values(
        // Only 201 succeeds; a valid answer with 200 is still a refusal.
        AnswerCase{200, oneFile, UploadError::refused(200, "The server answered 200.")},
        AnswerCase{200, R"({"error":"read only"})", UploadError::refused(200, "read only")},
        AnswerCase{413, R"({"error":"over 25 MB"})", UploadError::refused(413, "over 25 MB")},
        // The service's words are shown as one line: nothing in them steers the terminal.
        AnswerCase{
            400, R"({"error":"\u001b[2J\r\nwiped\u007f\u009b31m\tstill here"})",
            UploadError::refused(400, "\uFFFD[2J\uFFFD\uFFFDwiped\uFFFD\uFFFD31m\tstill here")},
        // Past the cap, whatever the status, nothing more is held.
        AnswerCase{201, std::string(answerLimit + 1, ' '),
                   UploadError::unreadable("the answer is larger than 4 MB")},
        AnswerCase{413, R"({"error":")" + std::string(answerLimit, 'x') + R"("})",
                   UploadError::unreadable("the answer is larger than 4 MB")},
        AnswerCase{201, R"({"files":[{"url":"http://x.test/\u009b2J","name":"a","size_bytes":1}]})",
                   UploadError::unreadable(
                       "\"url\" in files[0] is not a URL: \"http://x.test/\uFFFD2J\"")},
        AnswerCase{413, "", UploadError::refused(413, tooLarge)},
        AnswerCase{413, R"({"error":""})", UploadError::refused(413, tooLarge)},
        AnswerCase{413, R"(["error"])", UploadError::refused(413, tooLarge)},
        AnswerCase{413, R"({"error":7})", UploadError::refused(413, tooLarge)},
        AnswerCase{413, "<html>Too large</html>", UploadError::refused(413, tooLarge)},
        AnswerCase{401, "", UploadError::refused(401, "That key is not one this instance knows.")},
        AnswerCase{429, "{}",
                   UploadError::refused(
                       429, "Too many uploads from here just now. Wait a minute, or add a key.")},
        AnswerCase{500, "oops", UploadError::refused(500, "The server answered 500.")},
        AnswerCase{302, "", UploadError::refused(302, "The server answered 302.")},
        AnswerCase{201, "", UploadError::unreadable("the answer is empty")},
        AnswerCase{201, "<html>", UploadError::unreadable("the answer is not JSON")},
        AnswerCase{201, "[]", UploadError::unreadable("the answer is not a JSON object")},
        AnswerCase{201, R"({"file":[]})", UploadError::unreadable("\"files\" is missing")},
        AnswerCase{201, R"({"files":[{"url":"http://x.test/a","name":"a"}]})",
                   UploadError::unreadable("\"size_bytes\" is missing in files[0]")},
        AnswerCase{201,
                   R"({"files":[{"url":"http://x.test/a","name":"a","size_bytes":1,)"
                   R"("expires_at":"2025-01-31T14:25:30.5Z"}]})",
                   UploadError::unreadable("\"expires_at\" in files[0] is not a date with whole "
                                           "seconds: \"2025-01-31T14:25:30.5Z\"")}));

// The unreadable kind puts a fixed sentence before its detail, so the reason reads as one line
// after a colon.
TEST_F(UploaderTest, UnreadableAnswersSayWhyInASentence) {
    server.respond(201, "{");
    const UploadError error = uploadError([&] { uploader().upload(payloads, std::nullopt); });
    EXPECT_EQ(std::string(error.what()),
              "The server answered in a way this app could not read: the answer is not JSON");
}

TEST_F(UploaderTest, AnUnreachableServerIsReportedWithTheTransportsText) {
    // closedPort gives a local port with nothing listening, so the connection attempt itself
    // fails.
    const Uploader nowhere(*Url::parse("http://127.0.0.1:" + std::to_string(testing::closedPort())),
                           "k", session);
    const UploadError error = uploadError([&] { nowhere.upload(payloads, "7d"); });
    EXPECT_EQ(error.kind(), UploadError::Kind::unreachable);
    // The text is a fixed prefix followed by curl's own message, so only its start is checked.
    EXPECT_EQ(std::string(error.what()).rfind("Could not reach the server: Failed to connect", 0),
              0u)
        << error.what();
}

// A service that misbehaves mid-request: every case ends (the session's inactivity limit is
// one second) with the error it deserves, and the body file is gone (see TearDown).
struct FaultCase {
    // Names the row in test names and in failure output.
    const char* label;
    Reply reply;
    // Size in bytes of the single payload sent.
    std::size_t bodyBytes;
    // Nothing: the upload succeeds with the one file of `oneFile`.
    std::optional<UploadError::Kind> kind;
    // When set, the whole error text.
    std::optional<std::string> text;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

// Makes a Reply with the given misbehaviour; by default it answers 201 with oneFile and pauses 100
// ms wherever the behaviour pauses.
Reply behaving(Reply::Behaviour behaviour, int status = 201, std::string body = oneFile,
               std::chrono::milliseconds pause = 100ms) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.behaviour = behaviour;
    reply.pause = pause;
    return reply;
}

class UploaderFaults : public UploaderTest, public ::testing::WithParamInterface<FaultCase> {};

// Rows without a kind must succeed with oneFile's single entry. The others must fail with that
// kind and, when text is set, with exactly that text.
TEST_P(UploaderFaults, EndWithTheRightErrorAndLeaveNoBodyFile) {
    server.respond(GetParam().reply);
    const std::vector<Payload> body{{"big.bin", std::string(GetParam().bodyBytes, 'x')}};
    if (!GetParam().kind) {
        const auto stored = uploader().upload(body, "7d");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].url.text(), "http://files.test/f/a.png");
        return;
    }
    const UploadError error = uploadError([&] { uploader().upload(body, "7d"); });
    EXPECT_EQ(error.kind(), *GetParam().kind) << error.what();
    if (GetParam().text) {
        EXPECT_EQ(std::string(error.what()), *GetParam().text);
    }
}

// 4 << 20 is 4194304 bytes and 16 << 20 is 16777216. A connection closed mid-body and a silent
// server both count as unreachable, and an early 413 wins over the interrupted send. A trickle
// with 10 ms pauses keeps the one-second inactivity limit from firing, while a 5 s pause after the
// answer starts trips it. Row labels become the test names.
INSTANTIATE_TEST_SUITE_P(
    Table, UploaderFaults,
    ::testing::Values(
        FaultCase{"closes_mid_body", behaving(Reply::Behaviour::closeMidBody), 4 << 20,
                  UploadError::Kind::unreachable, std::nullopt},
        FaultCase{"never_answers", behaving(Reply::Behaviour::neverAnswer), 1000,
                  UploadError::Kind::unreachable,
                  "Could not reach the server: Nothing was sent or received for 1 second."},
        // Far more than the socket buffers hold, so the refusal comes while curl still sends.
        FaultCase{"refuses_before_reading_the_body",
                  behaving(Reply::Behaviour::answerEarly, 413, ""), 16 << 20,
                  UploadError::Kind::refused, tooLarge},
        // About 1.3 seconds in all, against an inactivity limit of one.
        FaultCase{"trickles_but_keeps_moving",
                  behaving(Reply::Behaviour::trickle, 201, oneFile, 10ms), 1000, std::nullopt,
                  std::nullopt},
        FaultCase{"starts_answering_then_stalls",
                  behaving(Reply::Behaviour::trickle, 201, oneFile, 5s), 1000,
                  UploadError::Kind::unreachable,
                  "Could not reach the server: Nothing was sent or received for 1 second."}),
    [](const auto& info) { return std::string(info.param.label); });

// The body is 2 << 20, or 2097152, bytes. At least one progress call must arrive, the fractions
// must never go down, and the last must be exactly 1.0.
TEST_F(UploaderTest, ReportsProgressUpToTheWholeBody) {
    server.respond(201, R"({"files":[]})");
    std::vector<double> fractions;
    uploader().upload({{"big.bin", std::string(2 << 20, 'x')}}, std::nullopt,
                      [&](double fraction) { fractions.push_back(fraction); });
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
}

TEST_F(UploaderTest, AMissingTemporaryDirectoryIsTheFileErrorItself) {
    server.respond(201, R"({"files":[]})");
    // TMPDIR points at a directory that does not exist, so the body file cannot be written. The
    // resulting std::system_error escapes as it is, not as an UploadError, and no request is sent.
    const testing::ScopedEnv missing("TMPDIR", (tmp / "missing").string());
    try {
        uploader().upload(payloads, "7d");
        FAIL() << "expected a file error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_TRUE(server.requests().empty());
}

// The account, limits and delete requests.

TEST_F(UploaderTest, CheckSendsTheKeyAndReadsTheStanding) {
    // check reads snake_case members, and only quota_bytes and files are asserted here.
    server.respond(200, R"({"quota_bytes":100,"max_file":10,"files":2})");
    const Standing standing = uploader("k").check();
    EXPECT_EQ(standing.quotaBytes, 100);
    EXPECT_EQ(standing.files, 2);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/stats");
    EXPECT_EQ(sent.header("Authorization"), "Bearer k");
    EXPECT_EQ(sent.body, "");
}

TEST_F(UploaderTest, LimitsNeverSendsTheKey) {
    server.respond(200, R"({"max_file_anonymous":1,"max_file":2,"max_file_pro":3})");
    // The same answer is read with a key and without one, and neither request carries
    // Authorization.
    EXPECT_EQ(uploader("k").limits(), (PublicLimits{1, 2, 3}));
    EXPECT_EQ(uploader(std::nullopt).limits(), (PublicLimits{1, 2, 3}));
    for (const auto& sent : server.requests()) {
        EXPECT_EQ(sent.target, "/api/limits");
        EXPECT_EQ(sent.header("Authorization"), std::nullopt);
    }
}

TEST_F(UploaderTest, DeleteGoesToTheStoredUrlUnchanged) {
    server.respond(204);
    // The URL is sent as stored, with its percent escape and query kept, and is not rebuilt from
    // the base URL.
    const Url stored = *Url::parse(server.url("/f/a%20b.png?v=1"));
    uploader("k").deleteFile(stored);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.target, "/f/a%20b.png?v=1");
    EXPECT_EQ(sent.header("Authorization"), "Bearer k");
}

TEST_F(UploaderTest, WithoutAKeyCheckAndDeleteFailAtOnce) {
    server.respond(200);
    const Uploader anonymous = uploader(std::nullopt);
    // Without a key, check and deleteFile throw a 401 refusal, each with its own text, and make no
    // request.
    EXPECT_EQ(uploadError([&] { anonymous.check(); }),
              UploadError::refused(401, "There is no key to check."));
    EXPECT_EQ(uploadError([&] { anonymous.deleteFile(*Url::parse(server.url("/f/a"))); }),
              UploadError::refused(401, "Deleting needs a key. Add one in Settings."));
    EXPECT_TRUE(server.requests().empty());
}

enum class Call { check, limits, deleteFile };

struct SmallCase {
    Call call;
    int status;
    std::string body;
    std::optional<UploadError> expected; // nullopt: succeeds
};

class UploaderSmallRequests : public UploaderTest,
                              public ::testing::WithParamInterface<SmallCase> {};

// Runs one of the three calls against the queued answer; a row without an expected error must not
// throw at all.
TEST_P(UploaderSmallRequests, MapTheAnswer) {
    server.respond(GetParam().status, GetParam().body);
    const auto run = [&] {
        switch (GetParam().call) {
        case Call::check:
            uploader().check();
            break;
        case Call::limits:
            uploader().limits();
            break;
        case Call::deleteFile:
            uploader().deleteFile(*Url::parse(server.url("/f/a.png")));
            break;
        }
    };
    if (GetParam().expected) {
        EXPECT_EQ(uploadError(run), *GetParam().expected);
    } else {
        EXPECT_NO_THROW(run());
    }
}

const char* const unknownKey = "That key is not one this instance knows.";

// check accepts only 200, so 201 is refused. deleteFile accepts 204 and treats 404 as done, but
// refuses 200 even with an empty body. A missing member is reported without a files index, and
// bodies that are not JSON fall back to the status texts.
INSTANTIATE_TEST_SUITE_P(
    Table, UploaderSmallRequests,
    ::testing::Values(
        SmallCase{Call::check, 401, R"({"error":"key revoked"})",
                  UploadError::refused(401, "key revoked")},
        SmallCase{Call::check, 401, "", UploadError::refused(401, unknownKey)},
        SmallCase{Call::check, 200, R"({"max_file":1})",
                  UploadError::unreadable("\"quota_bytes\" is missing")},
        SmallCase{Call::check, 201, R"({"quota_bytes":1,"max_file":1})",
                  UploadError::refused(201, "The server answered 201.")},
        SmallCase{Call::limits, 200, R"({"max_file":1,"max_file_pro":2})",
                  UploadError::unreadable("\"max_file_anonymous\" is missing")},
        SmallCase{Call::limits, 429, "",
                  UploadError::refused(
                      429, "Too many uploads from here just now. Wait a minute, or add a key.")},
        SmallCase{Call::limits, 500, "not json",
                  UploadError::refused(500, "The server answered 500.")},
        SmallCase{Call::deleteFile, 204, "", std::nullopt},
        // A file the service no longer has counts as deleted.
        SmallCase{Call::deleteFile, 404, "gone", std::nullopt},
        SmallCase{Call::deleteFile, 200, "", UploadError::refused(200, "The server answered 200.")},
        SmallCase{Call::deleteFile, 200, R"({"error":"not yours"})",
                  UploadError::refused(200, "not yours")},
        SmallCase{Call::deleteFile, 401, "", UploadError::refused(401, unknownKey)}));

TEST_F(UploaderTest, SmallRequestsToAnUnreachableServerAreUnreachable) {
    // Each of the three small calls, sent to a port with nothing listening, gives the unreachable
    // kind.
    const std::string base = "http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/";
    const Uploader nowhere(*Url::parse(base), "k", session);
    const std::vector<std::function<void()>> calls{
        [&] { nowhere.check(); }, [&] { nowhere.limits(); },
        [&] { nowhere.deleteFile(*Url::parse(base + "f/a.png")); }};
    for (const auto& call : calls) {
        EXPECT_EQ(uploadError(call).kind(), UploadError::Kind::unreachable);
    }
}

// With no usable error string the status decides: 401 gets its fixed text and any other status,
// even 0, gets the generic sentence. A whitespace-only error is returned as it is, and members
// other than error are ignored.
TEST(RefusalReason, TheStatusSpeaksWhenTheBodyDoesNot) {
    EXPECT_EQ(refusalReason("", 0), "The server answered 0.");
    EXPECT_EQ(refusalReason(R"({"error":"  "})", 0), "  ");
    EXPECT_EQ(refusalReason(R"({"error":null})", 401), unknownKey);
    EXPECT_EQ(refusalReason(R"({"error":"x","other":1})", 500), "x");
}

} // namespace
} // namespace pellix
