/*
 * Drives a real server over loopback HTTP and checks its wire protocol: uploads, downloads,
 * expiry, quotas, keys, rate limits and malformed requests. The ServerProtocol fixture builds one
 * RunningServer per test from config() over a fresh TempDir and a ManualClock, so expiry and rate
 * windows move only when a test calls clock.advance. Ordinary requests go through httplib, and
 * exchange sends raw bytes a normal client would not send. After a refusal, tests count the files
 * under blobs and tmp to show nothing was left on disk. restart and the proxy test replace the
 * server but keep dir and clock, so stored files and keys carry over.
 */
#include "tests/pellix-server/RunningServer.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace pellix::server {
namespace {

using nlohmann::json;
using testing::exchange;
using testing::fileCount;
using testing::filePart;
using testing::multipartBody;
using testing::RawPart;

// Both the Content-Type header and multipartBody must name this same boundary for the body to be
// read as parts.
constexpr const char* boundary = "test-boundary-0123";

class ServerProtocol : public ::testing::Test {
  protected:
    // The constructor body runs after dir, clock and server are built, so start() can read dir and
    // clock.
    ServerProtocol() { start(); }

    // Plan values run in the order largest file, retention in seconds, total quota, as
    // ReportsStandingAndLimits confirms for free. Pro's retention of 0 comes back with no
    // expires_at. The 1 s bodyTimeout is what ABodyCutOffMidPartIsRefusedAndCleanedUp waits out.
    ServerConfig config() const {
        ServerConfig config;
        config.dataDir = dir.path();
        config.anonymous = {1000, 24 * 3600, 0};
        config.free = {5000, 30 * 86400, 8000};
        config.pro = {100000, 0, 1'000'000};
        config.anonymousUploadsPerMinute = 3;
        config.http.bodyTimeout = std::chrono::seconds{1};
        return config;
    }
    // Each call uses a fresh config(), so tests that need other settings build their own
    // RunningServer instead.
    void start() { server = std::make_unique<testing::RunningServer>(config(), clock); }
    // The old server is stopped before the new one opens the same data directory. client() asks
    // the current server for its port, so URLs reduced by path() still work afterwards.
    void restart() {
        server.reset();
        start();
    }
    // Adds the key straight into server state, stamped with the manual clock's time, without any
    // HTTP request.
    std::string addKey(PlanKind plan) {
        return server->server().state().keys.add(plan, clock.now());
    }
    httplib::Client client() const { return httplib::Client("127.0.0.1", server->port()); }

    httplib::Result upload(const std::vector<RawPart>& parts,
                           const httplib::Headers& headers = {}) {
        return client().Post("/upload", headers, multipartBody(parts, boundary),
                             std::string("multipart/form-data; boundary=") + boundary);
    }
    static std::string path(const std::string& url) {
        return url.substr(url.find('/', std::string("http://").size()));
    }
    static httplib::Headers bearer(const std::string& key) {
        return {{"Authorization", "Bearer " + key}};
    }
    // Reads the error field of a JSON reply. nlohmann's parse and at throw if the body is not JSON
    // or has no such field, which fails the test.
    static std::string error(const httplib::Result& result) {
        return json::parse(result->body).at("error").get<std::string>();
    }
    // These count the entries under blobs and tmp, so a test can show that a refused or cut-off
    // upload left neither a stored nor a partial file.
    std::size_t stored() const { return fileCount(dir / "blobs"); }
    std::size_t temporary() const { return fileCount(dir / "tmp"); }

    pellix::testing::TempDir dir;
    testing::ManualClock clock;
    std::unique_ptr<testing::RunningServer> server;
};

TEST_F(ServerProtocol, StoresFilesInPartOrderAndServesThemBack) {
    // The explicit length keeps all 10 bytes, including the embedded zero, which a plain C string
    // would cut short.
    const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
    const auto result = upload(
        {filePart("a.png", binary), filePart("b.txt", "hello"), filePart("../../up.txt", "x")});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 201) << result->body;
    const json files = json::parse(result->body).at("files");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0]["name"], "a.png");
    EXPECT_EQ(files[0]["size_bytes"], 10);
    EXPECT_EQ(files[1]["name"], "b.txt");
    EXPECT_EQ(files[2]["name"], "up.txt");
    // Anonymous files live for the plan's 24 hours, to the second, in UTC.
    EXPECT_EQ(files[0]["expires_at"], "2030-03-18T17:46:40Z");
    const std::string url = files[0]["url"];
    // rfind from position 0 works as a prefix test: it returns 0 only when the URL begins with the
    // server's base URL followed by f/.
    EXPECT_EQ(url.rfind(server->url() + "f/", 0), 0u) << url;

    const auto back = client().Get(path(url));
    ASSERT_EQ(back->status, 200);
    EXPECT_EQ(back->body, binary);
    EXPECT_EQ(back->get_header_value("Content-Length"), "10");
    EXPECT_EQ(back->get_header_value("X-Content-Type-Options"), "nosniff");
    // All three parts are stored, and no temporary file remains once the upload has been answered.
    EXPECT_EQ(stored(), 3u);
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(ServerProtocol, ServesActiveContentAsADownload) {
    const auto result =
        upload({filePart("page.html", "<script>alert(1)</script>"),
                filePart("pic.svg", "<svg onload=alert(1)/>"), filePart("note.txt", "plain")});
    ASSERT_EQ(result->status, 201);
    const json files = json::parse(result->body).at("files");
    // The first two parts are HTML and SVG and must come back as attachments. The plain text part
    // is checked below and must be served inline.
    for (int i = 0; i < 2; ++i) {
        const auto back = client().Get(path(files[i]["url"]));
        EXPECT_EQ(back->get_header_value("Content-Disposition").rfind("attachment;", 0), 0u);
        EXPECT_EQ(back->get_header_value("X-Content-Type-Options"), "nosniff");
    }
    const auto text = client().Get(path(files[2]["url"]));
    EXPECT_EQ(text->get_header_value("Content-Disposition").rfind("inline;", 0), 0u);
}

TEST_F(ServerProtocol, KeepsNonAsciiNamesAndEncodesThemInTheUrl) {
    // The \x01 control byte is dropped, while the non-ASCII bytes and both spaces are kept. In the
    // URL each space becomes %20 and each non-ASCII byte becomes its %XX form.
    const auto result = upload({filePart("caf\xC3\xA9 \x01 1.txt", "x")});
    ASSERT_EQ(result->status, 201) << result->body;
    const json file = json::parse(result->body).at("files")[0];
    EXPECT_EQ(file["name"], "caf\xC3\xA9  1.txt");
    const std::string url = file["url"];
    EXPECT_NE(url.find("/caf%C3%A9%20%201.txt"), std::string::npos) << url;
    EXPECT_EQ(client().Get(path(url))->body, "x");
}

TEST_F(ServerProtocol, ExpiryHeaderWithinThePlan) {
    const std::string free = addKey(PlanKind::free);
    const std::string pro = addKey(PlanKind::pro);
    // Each row holds an optional key, an optional X-Expires-In value, the expected status and the
    // expected expires_at, where nullopt means the field must be absent. Anonymous uploads may ask
    // for up to 24h and free keys up to 30d. Pro keys may ask for any length, such as 3650d, or
    // for none, and an empty header falls back to the plan default. 0m, -1h, 1w, 1.5h and h are
    // all refused.
    const struct {
        std::optional<std::string> key;
        std::optional<std::string> expiresIn;
        int status;
        std::optional<std::string> expiresAt;
    } cases[] = {
        {std::nullopt, "30m", 201, "2030-03-17T18:16:40Z"},
        {std::nullopt, "", 201, "2030-03-18T17:46:40Z"},
        {std::nullopt, "24h", 201, "2030-03-18T17:46:40Z"},
        {std::nullopt, "25h", 400, std::nullopt},
        {std::nullopt, "2d", 400, std::nullopt},
        {free, "30d", 201, "2030-04-16T17:46:40Z"},
        {free, std::nullopt, 201, "2030-04-16T17:46:40Z"},
        {free, "31d", 400, std::nullopt},
        {pro, std::nullopt, 201, std::nullopt},
        {pro, "", 201, std::nullopt},
        {pro, "3650d", 201, "2040-03-14T17:46:40Z"},
        {free, "0m", 400, std::nullopt},
        {free, "-1h", 400, std::nullopt},
        {free, "1w", 400, std::nullopt},
        {free, "1.5h", 400, std::nullopt},
        {free, "h", 400, std::nullopt},
    };
    for (const auto& example : cases) {
        // Labels a failure with its header value and key, using (none) and anon when either is
        // absent.
        SCOPED_TRACE(example.expiresIn.value_or("(none)") + " " + example.key.value_or("anon"));
        httplib::Headers headers;
        if (example.key) {
            headers = bearer(*example.key);
        }
        if (example.expiresIn) {
            headers.emplace("X-Expires-In", *example.expiresIn);
        }
        const auto result = upload({filePart("a.txt", "x")}, headers);
        ASSERT_EQ(result->status, example.status) << result->body;
        if (example.status == 201) {
            const json file = json::parse(result->body).at("files")[0];
            if (example.expiresAt) {
                EXPECT_EQ(file.at("expires_at"), *example.expiresAt);
            } else {
                EXPECT_FALSE(file.contains("expires_at")) << file;
            }
        } else {
            EXPECT_FALSE(error(result).empty());
        }
        // Advancing by zero leaves the time unchanged, so every row's expected time counts from
        // the same start.
        clock.advance(std::chrono::seconds{0});
    }
}

TEST_F(ServerProtocol, RefusesFilesOverTheCeilingWithASentence) {
    // Rows sit at each ceiling and one byte past it: 1000 bytes passes anonymously and 1001 is
    // refused, and the same holds for 5000 and 5001 on free. Pro's refusal offers no further
    // upgrade.
    const struct {
        std::optional<PlanKind> plan;
        std::size_t size;
        int status;
        std::string text;
    } cases[] = {
        {std::nullopt, 1000, 201, ""},
        {std::nullopt, 1001, 413,
         "big.bin is over the 1 KB a file can be without a key. A free key raises that: "
         "127.0.0.1:PORT/app"},
        {PlanKind::free, 5000, 201, ""},
        {PlanKind::free, 5001, 413,
         "big.bin is over the 5 KB a file your plan takes. Pro takes larger files: "
         "127.0.0.1:PORT/app"},
        {PlanKind::pro, 100001, 413, "big.bin is over the 100 KB a file your plan takes."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.size);
        // A fresh key each time, so the quota plays no part.
        const auto result =
            upload({filePart("big.bin", std::string(example.size, 'z'))},
                   example.plan ? bearer(addKey(*example.plan)) : httplib::Headers{});
        ASSERT_EQ(result->status, example.status) << result->body;
        if (example.status != 201) {
            std::string text = example.text;
            // Replaces the four characters of the first PORT with the running server's port before
            // comparing.
            if (const auto port = text.find("PORT"); port != std::string::npos) {
                text.replace(port, 4, std::to_string(server->port()));
            }
            EXPECT_EQ(error(result), text);
        }
    }
    // Only the two rows answered with 201 left a file: 1000 anonymous bytes and 5000 bytes on
    // free.
    EXPECT_EQ(stored(), 2u);
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(ServerProtocol, RefusesWhatWouldGoPastTheQuota) {
    const std::string key = addKey(PlanKind::free); // 5000 a file, 8000 in all
    ASSERT_EQ(upload({filePart("a", std::string(4000, 'a'))}, bearer(key))->status, 201);
    // 3000 + 1001 = 4001 bytes on top of the stored 4000 makes 8001, one past the 8000 quota,
    // though each part is under the 5000 ceiling. The whole request is refused, so b is not kept
    // either.
    const auto over =
        upload({filePart("b", std::string(3000, 'b')), filePart("c", std::string(1001, 'c'))},
               bearer(key));
    EXPECT_EQ(over->status, 413);
    EXPECT_NE(error(over).find("8 KB"), std::string::npos) << error(over);
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(temporary(), 0u);
    // 4000 more bytes reaches exactly 8000, which the quota still allows.
    ASSERT_EQ(upload({filePart("b", std::string(4000, 'b'))}, bearer(key))->status, 201);
}

TEST_F(ServerProtocol, ReportsStandingAndLimits) {
    const std::string free = addKey(PlanKind::free);
    const std::string pro = addKey(PlanKind::pro);
    // Two files of 5 + 3 = 8 bytes, which the stats reply below must report.
    ASSERT_EQ(upload({filePart("a", "12345"), filePart("b", "678")}, bearer(free))->status, 201);

    const auto standing = client().Get("/stats", bearer(free));
    ASSERT_EQ(standing->status, 200);
    EXPECT_EQ(json::parse(standing->body),
              json::parse(R"({"files":2,"bytes":8,"quota_bytes":8000,"max_file":5000,
                              "max_file_anonymous":1000,"retention_seconds":2592000})"));
    const auto proStanding = json::parse(client().Get("/stats", bearer(pro))->body);
    EXPECT_EQ(proStanding["retention_seconds"], 0);
    EXPECT_EQ(proStanding["files"], 0);

    // No header, an unknown key, and the free key sent without the Bearer prefix each get 401.
    for (const httplib::Headers& headers :
         {httplib::Headers{}, bearer("plx_unknown"), httplib::Headers{{"Authorization", free}}}) {
        const auto refused = client().Get("/stats", headers);
        EXPECT_EQ(refused->status, 401);
        EXPECT_FALSE(error(refused).empty());
    }
    // Revoking the key in server state takes effect on the very next request.
    server->server().state().keys.revoke(free, clock.now());
    EXPECT_EQ(client().Get("/stats", bearer(free))->status, 401);

    const auto limits = client().Get("/limits");
    ASSERT_EQ(limits->status, 200);
    EXPECT_EQ(json::parse(limits->body),
              json::parse(R"({"max_file_anonymous":1000,"max_file":5000,"max_file_pro":100000})"));
    const auto page = client().Get("/app");
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    // The app page shows the 1000-byte anonymous ceiling in the same 1 KB form the refusals use.
    EXPECT_NE(page->body.find("1 KB"), std::string::npos);
}

TEST_F(ServerProtocol, DeletesOnlyForTheOwningKey) {
    const std::string owner = addKey(PlanKind::free);
    const std::string other = addKey(PlanKind::pro);
    const auto mine = json::parse(upload({filePart("m.txt", "m")}, bearer(owner))->body);
    const auto nobodys = json::parse(upload({filePart("n.txt", "n")})->body);
    const std::string url = path(mine["files"][0]["url"]);
    const std::string anonymousUrl = path(nobodys["files"][0]["url"]);

    // Deleting needs a known key, or the answer is 401, and that key must own the file, or the
    // answer is 403. An anonymous upload belongs to no key at all.
    EXPECT_EQ(client().Delete(url)->status, 401);
    EXPECT_EQ(client().Delete(url, bearer("plx_nope"))->status, 401);
    const auto foreign = client().Delete(url, bearer(other));
    EXPECT_EQ(foreign->status, 403);
    EXPECT_FALSE(error(foreign).empty());
    EXPECT_EQ(client().Delete(anonymousUrl, bearer(owner))->status, 403);
    EXPECT_EQ(client().Get(url)->status, 200);

    EXPECT_EQ(client().Delete(url, bearer(owner))->status, 204);
    // A second delete finds nothing and gets 404.
    EXPECT_EQ(client().Delete(url, bearer(owner))->status, 404);
    EXPECT_EQ(client().Get(url)->status, 404);
    // Only the anonymous file remains.
    EXPECT_EQ(stored(), 1u);
    // The id alone does not open a file: the name must match too.
    EXPECT_EQ(client().Get(anonymousUrl + "x")->status, 404);
}

TEST_F(ServerProtocol, ExpiredFilesVanishAndAreSwept) {
    const std::string key = addKey(PlanKind::free);
    // This file is anonymous and lives 30 minutes. The file uploaded with the free key gets that
    // plan's 30 days.
    const auto shortLived =
        json::parse(upload({filePart("s", "s")}, {{"X-Expires-In", "30m"}})->body);
    const auto kept = json::parse(upload({filePart("k", "k")}, bearer(key))->body);
    const std::string gone = path(shortLived["files"][0]["url"]);

    clock.advance(std::chrono::minutes{29});
    EXPECT_EQ(client().Get(gone)->status, 200);
    // At exactly 30 minutes the file is already gone: the expiry instant itself answers 404.
    clock.advance(std::chrono::minutes{1});
    EXPECT_EQ(client().Get(gone)->status, 404); // expired, even before the sweep
    EXPECT_EQ(stored(), 2u);
    // sweep() reports how many files it removed, which here is only the expired one.
    EXPECT_EQ(server->server().sweeper().sweep(), 1u);
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(client().Get(path(kept["files"][0]["url"]))->status, 200);
}

TEST_F(ServerProtocol, FilesAndKeysSurviveARestart) {
    const std::string key = addKey(PlanKind::pro);
    const auto answer =
        json::parse(upload({filePart("keep.bin", "kept bytes")}, bearer(key))->body);
    const std::string url = path(answer["files"][0]["url"]);
    // The new server uses the same dir and clock. A path-only URL stays valid whatever port the
    // new server uses.
    restart();
    EXPECT_EQ(client().Get(url)->body, "kept bytes");
    EXPECT_EQ(json::parse(client().Get("/stats", bearer(key))->body)["files"], 1);
}

TEST_F(ServerProtocol, RateLimitsAnonymousUploadsPerAddress) {
    // anonymousUploadsPerMinute is 3, so a fourth upload from the same address gets 429 with
    // Retry-After 60.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(upload({filePart("a", "x")})->status, 201);
    }
    const auto limited = upload({filePart("a", "x")});
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "60");
    EXPECT_FALSE(error(limited).empty());
    // Keys are not limited.
    EXPECT_EQ(upload({filePart("a", "x")}, bearer(addKey(PlanKind::free)))->status, 201);
    // After 60 seconds on the manual clock the window has passed.
    clock.advance(std::chrono::seconds{60});
    EXPECT_EQ(upload({filePart("a", "x")})->status, 201);
}

// Forwarding headers count only from a trusted proxy: forged ones from anywhere else change
// nothing, and behind a trusted proxy each client has an allowance of its own.
TEST_F(ServerProtocol, RateLimitsTheForwardedClientOnlyBehindATrustedProxy) {
    // Uses up one address's full allowance of 3, then checks that the next upload is refused.
    const auto exhaust = [&](const httplib::Headers& headers) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(upload({filePart("a", "x")}, headers)->status, 201);
        }
        EXPECT_EQ(upload({filePart("a", "x")}, headers)->status, 429);
    };
    // The test's loopback peer is not trusted: each forged address shares its allowance.
    exhaust({{"X-Forwarded-For", "198.51.100.1"}});
    EXPECT_EQ(upload({filePart("a", "x")}, {{"X-Forwarded-For", "198.51.100.2"}})->status, 429);
    EXPECT_EQ(upload({filePart("a", "x")}, {{"Forwarded", "for=198.51.100.3"}})->status, 429);

    ServerConfig settings = config();
    // Trusts every 127.x address and IPv6 loopback, which covers the test's own peer.
    settings.trustedProxies = TrustedProxies::parse("127.0.0.0/8,::1/128");
    server.reset();
    // The new server starts with fresh rate counters, so exhaust gets the full 3 uploads again.
    server = std::make_unique<testing::RunningServer>(settings, clock);
    exhaust({{"X-Forwarded-For", "198.51.100.1"}});
    // Another client behind the same proxy, however the proxy names it, is not held back;
    // what the client itself put in front of the proxy's entry does not matter.
    EXPECT_EQ(
        upload({filePart("a", "x")}, {{"X-Forwarded-For", "198.51.100.1, 198.51.100.2"}})->status,
        201);
    // A bracketed IPv6 address with a port in Forwarded counts as a client of its own.
    EXPECT_EQ(upload({filePart("a", "x")}, {{"Forwarded", "for=\"[2001:db8::7]:4711\""}})->status,
              201);
    EXPECT_EQ(
        upload({filePart("a", "x")}, {{"X-Forwarded-For", "198.51.100.2, 198.51.100.1"}})->status,
        429);
}

TEST_F(ServerProtocol, BadUploadsAreRefusedAndLeaveNothingBehind) {
    // A valid body, used in rows where only the header is wrong and cut by 4 bytes at its end for
    // the missing delimiter row.
    const std::string good = multipartBody({filePart("a.txt", "hello")}, boundary);
    // Each row breaks one rule: a wrong or boundary-less Content-Type, a header line without a
    // colon, a part whose file name is missing, empty or only a path, a field other than file, a
    // 20000-character header, no parts, or no closing delimiter. The second-bad-part row shows
    // that one bad part rejects the whole request, the good part before it included.
    const struct {
        const char* what;
        std::string contentType;
        std::string body;
    } cases[] = {
        {"not multipart", "application/octet-stream", "hello"},
        {"no boundary", "multipart/form-data", good},
        {"malformed", std::string("multipart/form-data; boundary=") + boundary,
         "--test-boundary-0123\r\nno colon here\r\n\r\nx\r\n--test-boundary-0123--\r\n"},
        {"no file name", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({{"Content-Disposition: form-data; name=\"file\"", "x"}}, boundary)},
        {"empty file name", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({filePart("", "x")}, boundary)},
        {"only a path", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({filePart("../", "x")}, boundary)},
        {"another field", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({{"Content-Disposition: form-data; name=\"other\"; filename=\"a\"", "x"}},
                       boundary)},
        {"second part bad", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({filePart("a.txt", "fine"),
                        {"Content-Disposition: form-data; "
                         "name=\"file\"",
                         "x"}},
                       boundary)},
        {"huge header", std::string("multipart/form-data; boundary=") + boundary,
         multipartBody({filePart(std::string(20000, 'n'), "x")}, boundary)},
        {"no parts", std::string("multipart/form-data; boundary=") + boundary,
         std::string("--") + boundary + "--\r\n"},
        {"missing closing delimiter", std::string("multipart/form-data; boundary=") + boundary,
         good.substr(0, good.size() - 4)},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        const auto result = client().Post("/upload", example.body, example.contentType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << result->body;
        // Every refusal message ends with a full stop.
        EXPECT_EQ(error(result).back(), '.');
        EXPECT_EQ(stored(), 0u);
        EXPECT_EQ(temporary(), 0u);
        clock.advance(std::chrono::seconds{60}); // stay clear of the rate limit
    }
}

TEST_F(ServerProtocol, ABodyCutOffMidPartIsRefusedAndCleanedUp) {
    // 900 bytes fit the 1000-byte anonymous ceiling, so only the cut-off can cause a refusal.
    const std::string body = multipartBody({filePart("a.txt", std::string(900, 'a'))}, boundary);
    // The head announces the full body length, so the server keeps waiting for more than the 400
    // bytes that are sent.
    const std::string head = std::string("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                         "multipart/form-data; boundary=") +
                             boundary + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n";
    // The client stops sending half way and waits: after the server's inactivity limit
    // (1 s here) the connection is closed, and what was sent is thrown away.
    const auto before = std::chrono::steady_clock::now();
    // The empty reply means the server closed the connection without answering.
    EXPECT_EQ(exchange(server->port(), head + body.substr(0, 400), false), "");
    // The 2.9 s bound leaves ample margin over the 1 s body timeout, yet fails if the server waits
    // much longer.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2900));
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(temporary(), 0u);

    // A client that hangs up half way: the same.
    exchange(server->port(), head + body.substr(0, 400), true);
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(ServerProtocol, AnOversizedBodyIsRefusedBeforeItIsSent) {
    // Content-Length alone shows this cannot fit: the answer comes without reading a byte.
    const std::string key = addKey(PlanKind::free);
    // The free plan's quota is 8000 bytes, so 900000000 announced bytes cannot fit, and the
    // refusal names 8 KB.
    const std::string head = std::string("POST /upload HTTP/1.1\r\nHost: x\r\nAuthorization: "
                                         "Bearer ") +
                             key + "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                             "\r\nContent-Length: 900000000\r\nExpect: 100-continue\r\n\r\n";
    const std::string answer = exchange(server->port(), head, false);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find("8 KB"), std::string::npos) << answer;

    // Without Expect, the answer still comes before the body is sent.
    const std::string plain = std::string("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                          "multipart/form-data; boundary=") +
                              boundary + "\r\nContent-Length: 900000000\r\n\r\n";
    // Sends only the opening delimiter of the body and then waits, yet a 413 still arrives.
    const std::string early = exchange(server->port(), plain + "--" + boundary, false);
    EXPECT_EQ(early.rfind("HTTP/1.1 413", 0), 0u) << early;
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(ServerProtocol, AnOversizedPartIsRefusedAndNothingOfItIsKept) {
    // 50 KB of one file, far past the 1 KB ceiling: the length alone cannot tell, as a body
    // that large may hold many small files.
    const std::string body =
        multipartBody({filePart("big.bin", std::string(50000, 'b'))}, boundary);
    const std::string head = std::string("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                         "multipart/form-data; boundary=") +
                             boundary + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    // The refusal names big.bin, which the server can only learn by reading into the part itself.
    const std::string answer = exchange(server->port(), head + body, false);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find("big.bin is over the 1 KB"), std::string::npos) << answer;
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(temporary(), 0u);
}

TEST_F(ServerProtocol, StoppingEndsUploadsInFlightAndRemovesTheirPieces) {
    // A part head and 500 bytes of content with no closing delimiter. The Content-Length of 900
    // promises more, so the server keeps waiting.
    const std::string start = std::string("--") + boundary +
                              "\r\nContent-Disposition: form-data; name=\"file\"; "
                              "filename=\"half.bin\"\r\n\r\n" +
                              std::string(500, 'h');
    const std::string head = std::string("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                         "multipart/form-data; boundary=") +
                             boundary + "\r\nContent-Length: 900\r\n\r\n";
    // Sends from another thread, since the exchange returns only once the server ends the
    // connection.
    std::thread sender([&] { exchange(server->port(), head + start, false); });
    // Polls for up to 5 s (500 x 10 ms) until the half-sent part appears as a temporary file.
    for (int i = 0; i < 500 && temporary() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(temporary(), 1u);
    // Stopping must close the waiting connection, which lets sender finish, and must remove the
    // temporary file.
    server->stop();
    sender.join();
    EXPECT_EQ(temporary(), 0u);
    EXPECT_EQ(stored(), 0u);
}

TEST_F(ServerProtocol, AHugeCeilingIsNoCeiling) {
    ServerConfig settings = config();
    // 10^8 * 10^9 = 10^17 bytes, computed in std::int64_t because one operand is int64, and well
    // inside its range of about 9.2 * 10^18. The quota is set to the same value.
    settings.pro.maxFile = 100'000'000 * std::int64_t{1'000'000'000};
    settings.pro.quotaBytes = settings.pro.maxFile;
    server.reset();
    server = std::make_unique<testing::RunningServer>(settings, clock);
    // This local stored hides the stored() helper for the rest of the test.
    const auto stored = upload({filePart("a.txt", "abc")}, bearer(addKey(PlanKind::pro)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 201) << stored->body;
}

TEST_F(ServerProtocol, RefusesAmbiguousLengthsAndMethodsAnAddressDoesNotTake) {
    const std::string key = addKey(PlanKind::free);
    const auto kept = upload({filePart("keep.txt", "kept")}, bearer(key));
    ASSERT_EQ(kept->status, 201);
    const std::string file = path(json::parse(kept->body)["files"][0]["url"]);
    const std::string body = multipartBody({filePart("b.txt", "abc")}, boundary);
    // This local upload is a raw request prefix and hides the upload() helper inside this test. It
    // has no blank line yet, so each row adds its own headers and body.
    const std::string upload = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
                               "multipart/form-data; boundary=" +
                               std::string(boundary) + "\r\n";
    // Two different Content-Length values, a Content-Length together with chunked encoding, and
    // conflicting lengths on a GET all get 400, while a repeated identical length is accepted. A
    // method that a path does not serve, an unknown one included, gets 405 with an Allow header
    // listing the methods it does serve.
    const struct {
        std::string name;
        std::string request;
        std::string status;
        std::string allow;
    } cases[] = {
        {"two lengths",
         upload + "Content-Length: " + std::to_string(body.size()) +
             "\r\nContent-Length: 5\r\n\r\n" + body,
         "400", ""},
        {"length and chunks",
         upload + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + body, "400", ""},
        {"lengths on a read",
         "GET /limits HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\nContent-Length: "
         "3\r\n\r\nabc",
         "400", ""},
        {"the same length twice",
         "GET /limits HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n"
         "Content-Length: 0\r\n\r\n",
         "200", ""},
        {"put an upload", "PUT /upload HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "405", "POST"},
        {"patch a file",
         "PATCH " + file + " HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", "405",
         "GET, HEAD, DELETE"},
        {"post to stats", "POST /stats HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         "405", "GET, HEAD"},
        {"delete the limits", "DELETE /limits HTTP/1.1\r\nConnection: close\r\n\r\n", "405",
         "GET, HEAD"},
        {"an unknown method", "BREW /upload HTTP/1.1\r\nConnection: close\r\n\r\n", "405", "POST"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Our side stays open: an answer to a half-closed connection is a matter of its own.
        const std::string answer = exchange(server->port(), example.request, false);
        // substr(0, 12) covers HTTP/1.1, a space and the three-digit code: 9 + 3 characters.
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + example.status) << answer;
        if (!example.allow.empty()) {
            EXPECT_NE(answer.find("Allow: " + example.allow + "\r\n"), std::string::npos) << answer;
        }
    }
    // None of the refused requests stored b.txt, and the file uploaded first is intact.
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(client().Get(file)->body, "kept");
}

TEST_F(ServerProtocol, AnswersOneRangeAtMostAndNothingPastTheEnd) {
    const std::string bytes(900, 'r');
    const auto stored = upload({filePart("r.bin", bytes)});
    ASSERT_EQ(stored->status, 201);
    const std::string file = path(json::parse(stored->body)["files"][0]["url"]);
    // One range plus 780 more makes 781 ranges, each covering the whole file. Such a list gets a
    // plain 200 with the full body.
    std::string flood = "bytes=0-899";
    for (int i = 0; i < 780; ++i) {
        flood += ",0-899";
    }

    // bytes=100-199 is inclusive: 100 bytes starting at offset 100.
    const auto part = client().Get(file, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, bytes.substr(100, 100));
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/900");

    const auto whole = client().Get(file, {{"Range", flood}});
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);

    const auto past = client().Get(file, {{"Range", "bytes=2000-3000"}});
    EXPECT_EQ(past->status, 416);
    EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */900");
    EXPECT_FALSE(error(past).empty());
    EXPECT_EQ(client().Get(file)->body, bytes) << "the connection and the file are fine";
}

TEST_F(ServerProtocol, KeepsTheConnectionForTheNextRequest) {
    const std::string get = "GET /limits HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string last = "GET /limits HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // Three pipelined requests share one connection, and only the last asks to close it.
    const std::string answers = exchange(server->port(), get + get + last, true);
    std::size_t count = 0;
    // Counts each HTTP/1.1 200 by searching again from one past the previous hit.
    for (auto at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3u) << answers;
    // find equals rfind only if Connection: close appears at most once, so no more than one of the
    // three answers asked to close.
    EXPECT_EQ(answers.find("Connection: close"), answers.rfind("Connection: close")) << answers;
}

TEST_F(ServerProtocol, UnknownAddressesAnswerWithAnError) {
    const auto missing = client().Get("/nothing/here");
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(error(missing).empty());
    // A well-formed file path with an unknown id also gets 404.
    EXPECT_EQ(client().Get("/f/abc/none.txt")->status, 404);
}

} // namespace
} // namespace pellix::server
