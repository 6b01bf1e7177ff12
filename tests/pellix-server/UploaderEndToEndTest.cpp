/*
 * Runs the client library's Uploader, backed by the shared HttpSession, against a RunningServer
 * over a fresh directory and a ManualClock, and checks results in the form the library returns
 * them. Refusals reach the tests as thrown UploadError values, which refusal() catches so status
 * and message can be inspected. Each upload, check, limits or deleteFile call goes through a new
 * Uploader made for the given key. Fetching a file back uses HttpSession directly.
 */
#include "tests/pellix-server/RunningServer.hpp"
#include "tests/support/TempDir.hpp"

#include "PellixKit/net/Uploader.hpp"

#include <gtest/gtest.h>

namespace pellix::server {
namespace {

using testing::fileCount;

// The library's own client against the real service, as the programs use them.
class UploaderEndToEnd : public ::testing::Test {
  protected:
    UploaderEndToEnd() { start(0); }

    // The stored URLs name the port, so a restart listens on the same one.
    void start(int port) {
        // Plan values run in the order largest file, retention in seconds, quota, as check()
        // confirms for free.
        ServerConfig config;
        config.dataDir = dir.path();
        config.anonymous = {1000, 24 * 3600, 0};
        config.free = {2'000'000, 30 * 86400, 10'000'000};
        config.pro = {5'000'000, 0, 100'000'000};
        // 4 anonymous uploads a minute, an allowance that RateLimitsAnonymousUploads uses up.
        config.anonymousUploadsPerMinute = 4;
        server = std::make_unique<testing::RunningServer>(config, clock, port);
    }
    Uploader uploader(std::optional<std::string> key = std::nullopt) const {
        // Points at the server's base URL; dereferencing the result requires Url::parse to accept
        // it.
        return Uploader(*Url::parse(server->url()), std::move(key), HttpSession::shared());
    }
    std::string addKey(PlanKind plan) {
        return server->server().state().keys.add(plan, clock.now());
    }
    // Runs call and returns the UploadError it throws. If nothing is thrown, it adds a test
    // failure and returns UploadError::nothingToSend(), so the caller can go on with its checks.
    static UploadError refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const UploadError& error) {
            return error;
        }
        ADD_FAILURE() << "no UploadError";
        return UploadError::nothingToSend();
    }
    std::size_t stored() const { return fileCount(dir / "blobs"); }
    std::size_t temporary() const { return fileCount(dir / "tmp"); }

    pellix::testing::TempDir dir;
    testing::ManualClock clock;
    std::unique_ptr<testing::RunningServer> server;
};

TEST_F(UploaderEndToEnd, UploadsFetchesBackAndDeletes) {
    const std::string key = addKey(PlanKind::free);
    // 1.5 MB is past the 1000-byte anonymous ceiling but fits free's 2000000. i * 7919 % 251 fills
    // it with varied byte values, zero among them.
    std::string binary(1'500'000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>(i * 7919 % 251);
    }
    const std::vector<Payload> payloads{
        {"shot.png", binary}, {"notes.txt", "hello"}, {"caf\xC3\xA9 \"1\".txt", "accent"}};
    const auto files = uploader(key).upload(payloads, "7d");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "shot.png");
    EXPECT_EQ(files[0].sizeBytes, 1'500'000);
    // The double quotes in the name come back as underscores.
    EXPECT_EQ(files[2].name, "caf\xC3\xA9 _1_.txt");
    // 7d is 7 * 24 hours after the clock time, which has not moved.
    EXPECT_EQ(files[0].expiresAt, clock.now() + std::chrono::hours{24 * 7});

    // Fetch-back through the same session, byte for byte.
    const auto back = HttpSession::shared()->data({"GET", files[0].url.text(), {}});
    EXPECT_EQ(back.status, 200);
    EXPECT_TRUE(back.body == binary);

    const Standing standing = uploader(key).check();
    EXPECT_EQ(standing.files, 3);
    // 1500000 + 5 + 6 are the sizes of the three payloads.
    EXPECT_EQ(standing.bytes, 1'500'000 + 5 + 6);
    EXPECT_EQ(standing.maxFile, 2'000'000);
    EXPECT_EQ(standing.retentionSeconds, 30 * 86400);

    uploader(key).deleteFile(files[0].url);
    uploader(key).deleteFile(files[0].url); // 404 counts as deleted
    EXPECT_EQ(HttpSession::shared()->data({"GET", files[0].url.text(), {}}).status, 404);
    // A pro key that does not own the file gets 403, delivered as an UploadError.
    const auto other = refusal([&] { uploader(addKey(PlanKind::pro)).deleteFile(files[1].url); });
    EXPECT_EQ(other.status(), 403);
    // The two files that were not deleted remain.
    EXPECT_EQ(stored(), 2u);
}

TEST_F(UploaderEndToEnd, WorksWithoutAKey) {
    const auto files = uploader().upload({{"a.txt", "anonymous"}}, std::nullopt);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].expiresAt, clock.now() + std::chrono::hours{24});
    // Matches the config: anonymous 1000, free 2000000, pro 5000000.
    EXPECT_EQ(uploader().limits(), (PublicLimits{1000, 2'000'000, 5'000'000}));
    EXPECT_EQ(refusal([&] { uploader("plx_unknown").check(); }).status(), 401);
}

TEST_F(UploaderEndToEnd, ProKeepsUntilDeleted) {
    const std::string key = addKey(PlanKind::pro);
    EXPECT_EQ(uploader(key).check().retentionSeconds, 0);
    // An empty expiry on a pro key means no expiry at all.
    const auto files = uploader(key).upload({{"k.bin", "kept"}}, "");
    EXPECT_EQ(files[0].expiresAt, std::nullopt);
}

TEST_F(UploaderEndToEnd, RefusalsCarryTheServicesSentence) {
    const std::string appPage = "127.0.0.1:" + std::to_string(server->port()) + "/app";
    // Over the anonymous ceiling: refused while the body is still on its way.
    const auto tooLarge = refusal([&] {
        // 500000 bytes gets past the length check but not the 1000-byte per-file ceiling, so the
        // message names the file.
        uploader().upload({{"clip.mov", std::string(500'000, 'c')}}, std::nullopt);
    });
    EXPECT_EQ(tooLarge.status(), 413);
    EXPECT_EQ(tooLarge.errorDescription(), "clip.mov is over the 1 KB a file can be "
                                           "without a key. A free key raises that: " +
                                               appPage);
    // So large that its length alone rules it out: refused before the body is read.
    const auto huge = refusal([&] {
        // This refusal comes before any file name is read, so the message says This upload.
        uploader().upload({{"clip.mov", std::string(3'000'000, 'c')}}, std::nullopt);
    });
    EXPECT_EQ(huge.status(), 413);
    EXPECT_EQ(huge.errorDescription(), "This upload is over the 1 KB a file can be "
                                       "without a key. A free key raises that: " +
                                           appPage);

    const auto badExpiry = refusal([&] {
        uploader().upload({{"a.txt", "x"}}, std::string("soon"));
    });
    EXPECT_EQ(badExpiry.status(), 400);
    EXPECT_EQ(badExpiry.errorDescription(), "X-Expires-In must be a positive whole number "
                                            "followed by m, h or d, such as 30m, 12h or 7d.");
    // 2d is past the 24-hour anonymous maximum.
    const auto tooLong = refusal([&] { uploader().upload({{"a.txt", "x"}}, std::string("2d")); });
    EXPECT_EQ(tooLong.status(), 400);
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(UploaderEndToEnd, RateLimitsAnonymousUploads) {
    for (int i = 0; i < 4; ++i) {
        uploader().upload({{"a.txt", "x"}}, std::nullopt);
    }
    const auto limited = refusal([&] { uploader().upload({{"a.txt", "x"}}, std::nullopt); });
    EXPECT_EQ(limited.status(), 429);
    EXPECT_NE(limited.errorDescription().find("Too many uploads"), std::string::npos);
}

TEST_F(UploaderEndToEnd, ExpiredFilesAreSweptAndStoredOnesSurviveARestart) {
    const std::string key = addKey(PlanKind::free);
    // The first file lives 30 minutes; after 31 minutes pass, only it has expired and is swept.
    const auto brief = uploader(key).upload({{"brief.txt", "b"}}, "30m");
    const auto kept = uploader(key).upload({{"kept.txt", "k"}}, std::nullopt);
    clock.advance(std::chrono::minutes{31});
    EXPECT_EQ(server->server().sweeper().sweep(), 1u);
    // Restarting on the same port keeps the stored URLs valid.
    const int port = server->port();
    server.reset();
    start(port);
    EXPECT_EQ(HttpSession::shared()->data({"GET", brief[0].url.text(), {}}).status, 404);
    EXPECT_EQ(HttpSession::shared()->data({"GET", kept[0].url.text(), {}}).body, "k");
    EXPECT_EQ(uploader(key).check().files, 1);
}

} // namespace
} // namespace pellix::server
