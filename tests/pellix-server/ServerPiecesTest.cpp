/*
 * Unit tests for the server's standalone helpers, each checked directly without a running server.
 * They cover upload name cleaning and download headers, which types are shown inline, Range header
 * parsing, command-line parsing, client address resolution through trusted proxies, API key
 * storage and rate limiting. KeyRing runs on a real Database in a temporary directory, and
 * RateLimiter on a ManualClock so its windows move only when the test advances time.
 */
#include "pellix-server/ByteRange.hpp"
#include "pellix-server/CommandLine.hpp"
#include "pellix-server/FileNames.hpp"
#include "pellix-server/FileRoute.hpp"
#include "pellix-server/KeyRing.hpp"
#include "pellix-server/RateLimiter.hpp"
#include "pellix-server/TrustedProxies.hpp"
#include "tests/pellix-server/ManualClock.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace pellix::server {
namespace {

TEST(FileNames, ReduceToASafeBaseName) {
    const struct {
        std::string raw;
        std::optional<std::string> safe;
    } cases[] = {
        {"photo.png", "photo.png"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"C:\\Users\\me\\shot.png", "shot.png"},
        {"a\x01"
         "b\x7f"
         "c\td.txt",
         "abcd.txt"},
        {"caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg", "caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.jpg"},
        {"evil\xE2\x80\xAEgnp.exe", "evilgnp.exe"}, // right-to-left override
        {"bad\xC3(.txt", "bad_(.txt"},              // invalid UTF-8
        {"\xC2\x85next.txt", "next.txt"},           // C1 control
        {"  spaced.txt  ", "spaced.txt"},
        {"..", std::nullopt},
        {"../", std::nullopt},
        {"\x01\x02", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.raw);
        // Path parts of either slash style are dropped, control and format characters removed, bad
        // UTF-8 bytes turned into underscores and outer spaces trimmed. A name that ends up empty
        // or as ".." gives nullopt.
        EXPECT_EQ(FileNames::safeBaseName(example.raw), example.safe);
    }
    // Names are cut to 255 bytes.
    EXPECT_EQ(FileNames::safeBaseName(std::string(300, 'x'))->size(), 255u);
    // A cut never splits a character.
    std::string accents;
    for (int i = 0; i < 200; ++i) {
        accents += "\xC3\xA9";
    }
    // 200 two-byte characters make 400 bytes. 255 would split a character, so the cut falls back
    // to 127 characters, which is 254 bytes.
    EXPECT_EQ(FileNames::safeBaseName(accents)->size(), 254u);
}

TEST(FileNames, EncodeForDownloads) {
    // The quoted filename is an ASCII fallback in which each non-ASCII byte and each double quote
    // becomes an underscore, so the two-byte character yields two. filename* carries the full name
    // percent-encoded as UTF-8.
    EXPECT_EQ(FileNames::attachment("caf\xC3\xA9 \"x\".html"),
              "attachment; filename=\"caf__ _x_.html\"; filename*=UTF-8''caf%C3%A9%20%22x%22.html");
}

TEST(FileRoute, ShowsInPlaceOnlyPassiveTypes) {
    for (const char* shown : {"image/png", "image/jpeg", "video/mp4", "audio/mpeg", "text/plain"}) {
        // Only passive media are shown in the browser. Anything that can carry script or active
        // content, and an empty type, is sent as a download.
        EXPECT_TRUE(FileRoute::safeInline(shown)) << shown;
    }
    for (const char* download :
         {"text/html", "image/svg+xml", "application/xhtml+xml", "text/javascript",
          "application/pdf", "text/xml", "application/octet-stream", ""}) {
        EXPECT_FALSE(FileRoute::safeInline(download)) << download;
    }
}

TEST(ByteRange, ServesOneRangeWithinTheFileOrTheWholeFile) {
    using Kind = ByteRange::Kind;
    // The flood holds 781 ranges. It and any request with more than one range fall back to the
    // whole file rather than a multi-range reply.
    std::string flood = "bytes=0-6999";
    for (int i = 0; i < 780; ++i) {
        flood += ",0-6999";
    }
    const struct {
        std::string header;
        ByteRange range;
    } cases[] = {
        {"bytes=0-99", {Kind::part, 0, 99}},
        {"bytes=100-", {Kind::part, 100, 999}},
        {"bytes=900-5000", {Kind::part, 900, 999}},
        {"bytes=-10", {Kind::part, 990, 999}},
        {"bytes=-5000", {Kind::part, 0, 999}},
        {"bytes=999-999", {Kind::part, 999, 999}},
        {"bytes=1000-2000", {Kind::unsatisfiable}},
        {"bytes=-0", {Kind::unsatisfiable}},
        {flood, {Kind::whole}},
        {"bytes=0-1,5-6", {Kind::whole}},
        {"bytes=5-1", {Kind::whole}},
        {"bytes=x-1", {Kind::whole}},
        {"items=0-1", {Kind::whole}},
        {"bytes=-", {Kind::whole}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.header.substr(0, 40));
        EXPECT_EQ(ByteRange::of(example.header, 1000), example.range);
    }
    // Any range is unsatisfiable on an empty file, even one starting at 0.
    EXPECT_EQ(ByteRange::of("bytes=0-", 0).kind, Kind::unsatisfiable);
}

TEST(CommandLine, ReadsSizesAndServeOptions) {
    // Suffixes are decimal, so MB is 10^6 and GB is 10^9. A bare number is bytes, and a missing
    // number or a sign is rejected.
    EXPECT_EQ(CommandLine::parseSize("25MB"), 25'000'000);
    EXPECT_EQ(CommandLine::parseSize("1GB"), 1'000'000'000);
    EXPECT_EQ(CommandLine::parseSize("512"), 512);
    EXPECT_EQ(CommandLine::parseSize("MB"), std::nullopt);
    EXPECT_EQ(CommandLine::parseSize("-1MB"), std::nullopt);

    const ServerConfig defaults =
        CommandLine::serveConfig({"--listen", "127.0.0.1:8790", "--data", "d"});
    EXPECT_EQ(defaults.anonymous.maxFile, 25'000'000);
    EXPECT_EQ(defaults.anonymous.retentionSeconds, 86400);
    EXPECT_EQ(defaults.free.maxFile, 100'000'000);
    EXPECT_EQ(defaults.free.retentionSeconds, 30 * 86400);
    EXPECT_EQ(defaults.free.quotaBytes, 1'000'000'000);
    EXPECT_EQ(defaults.pro.maxFile, 1'000'000'000);
    EXPECT_EQ(defaults.pro.retentionSeconds, 0);
    EXPECT_EQ(defaults.pro.quotaBytes, 100'000'000'000);

    // --listen also takes the name=value form, and an IPv6 host goes in brackets that the parsed
    // host drops. Durations take a day suffix, 7d being 604800 seconds.
    const ServerConfig set = CommandLine::serveConfig(
        {"--listen=[::1]:0", "--data", "d", "--free-keep", "7d", "--pro-keep", "90d",
         "--anonymous-max-file", "1MB", "--public-url", "https://files.example.org/"});
    EXPECT_EQ(set.host, "::1");
    EXPECT_EQ(set.port, 0);
    EXPECT_EQ(set.free.retentionSeconds, 7 * 86400);
    EXPECT_EQ(set.pro.retentionSeconds, 90 * 86400);
    EXPECT_EQ(set.anonymous.maxFile, 1'000'000);

    const ServerConfig limits = CommandLine::serveConfig(
        {"--listen", "h:1", "--data", "d", "--head-timeout", "5", "--body-timeout", "60",
         "--max-connections", "50", "--max-connections-per-address", "5", "--max-head-bytes",
         "16KB", "--max-headers", "40", "--threads", "2"});
    // Timeouts are plain seconds and KB is 1000 bytes.
    EXPECT_EQ(limits.http.headTimeout, std::chrono::seconds{5});
    EXPECT_EQ(limits.http.bodyTimeout, std::chrono::seconds{60});
    EXPECT_EQ(limits.http.connections, 50u);
    EXPECT_EQ(limits.http.connectionsPerAddress, 5u);
    EXPECT_EQ(limits.http.headBytes, 16'000u);
    EXPECT_EQ(limits.http.headerLines, 40u);
    EXPECT_EQ(limits.http.threads, 2u);

    // Each of these is refused: a missing --listen or --data, a host without a port, a port above
    // 65535, an unknown duration or option, zero threads, a timeout with a unit, and a public URL
    // that is not a URL.
    for (const auto& bad : {std::vector<std::string>{"--data", "d"},
                            {"--listen", "nohost", "--data", "d"},
                            {"--listen", "h:99999", "--data", "d"},
                            {"--listen", "h:1"},
                            {"--listen", "h:1", "--data", "d", "--free-keep", "forever"},
                            {"--listen", "h:1", "--data", "d", "--bogus", "1"},
                            {"--listen", "h:1", "--data", "d", "--threads", "0"},
                            {"--listen", "h:1", "--data", "d", "--head-timeout", "10s"},
                            {"--listen", "h:1", "--data", "d", "--public-url", "not a url"}}) {
        EXPECT_THROW(CommandLine::serveConfig(bad), std::invalid_argument);
    }
}

TEST(CommandLine, HelpOnAnySubcommandPrintsUsageAndSucceeds) {
    // --help or -h counts wherever it appears, even after other options.
    for (const auto& arguments : {std::vector<std::string>{"--help"},
                                  {"serve", "--help"},
                                  {"serve", "--listen", "127.0.0.1:0", "-h"},
                                  {"key", "add", "--help"},
                                  {"key", "--help", "--data", "/nonexistent/never-made"}}) {
        SCOPED_TRACE(arguments.back());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(CommandLine::run(arguments, out, err), 0);
        EXPECT_EQ(out.str().rfind("usage: pellix-server serve", 0), 0u) << out.str();
        EXPECT_EQ(err.str(), "");
    }
    // Help must return before --data is acted on, so the directory named there is never created.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/never-made"));
}

TEST(TrustedProxies, NamesTheClientOnlyForATrustedPeer) {
    // Entries may be separated by a comma with or without spaces, and IPv4 and IPv6 blocks may be
    // mixed.
    const TrustedProxies proxies = TrustedProxies::parse("127.0.0.1/32, 10.0.0.0/8,fd00::/8");
    const struct {
        const char* name;
        std::string peer;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string client;
    } rows[] = {
        {"an untrusted peer's forged header",
         "203.0.113.5",
         {{"X-Forwarded-For", "1.1.1.1"}},
         "203.0.113.5"},
        {"a trusted peer", "127.0.0.1", {{"X-Forwarded-For", "1.1.1.1"}}, "1.1.1.1"},
        {"the peer as a dual-stack socket shows it",
         "::ffff:127.0.0.1",
         {{"X-Forwarded-For", "1.1.1.1"}},
         "1.1.1.1"},
        {"forged entries left of the proxy's, trusted hops right of it",
         "127.0.0.1",
         {{"X-Forwarded-For", "6.6.6.6, 1.1.1.1, 10.0.0.2"}},
         "1.1.1.1"},
        {"several header lines in order",
         "127.0.0.1",
         {{"X-Forwarded-For", "6.6.6.6"}, {"X-Forwarded-For", "1.1.1.1,10.1.2.3"}},
         "1.1.1.1"},
        {"every hop trusted", "10.0.0.1", {{"X-Forwarded-For", "10.0.0.3, 10.0.0.2"}}, "10.0.0.3"},
        {"a port after an IPv4 address",
         "127.0.0.1",
         {{"X-Forwarded-For", "1.2.3.4:5678"}},
         "1.2.3.4"},
        {"Forwarded with a quoted IPv6 node",
         "fd00::1",
         {{"Forwarded", "for=6.6.6.6, For=\"[2001:db8::1]:4711\";proto=https"}},
         "2001:db8::1"},
        {"X-Forwarded-For before Forwarded",
         "127.0.0.1",
         {{"Forwarded", "for=2.2.2.2"}, {"X-Forwarded-For", "1.1.1.1"}},
         "1.1.1.1"},
        {"no header", "127.0.0.1", {}, "127.0.0.1"},
        {"a node that is not an address",
         "127.0.0.1",
         {{"X-Forwarded-For", "unknown"}},
         "127.0.0.1"},
        {"an untrusted IPv6 peer", "2001:db8::5", {{"X-Forwarded-For", "1.1.1.1"}}, "2001:db8::5"},
    };
    // The client is taken only when the direct peer is trusted. X-Forwarded-For entries, over all
    // header lines in order, are walked from the right, skipping trusted hops, and the first
    // untrusted one is the client. If every hop is trusted, the leftmost wins.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest request;
        request.remoteAddress = row.peer;
        request.headers = row.headers;
        // A port is stripped, a Forwarded node may be quoted and bracketed, and X-Forwarded-For is
        // read before Forwarded. A value that is not an address leaves the peer.
        EXPECT_EQ(proxies.clientOf(request), row.client);
        // A default-constructed set trusts no one, so the client is always the peer.
        EXPECT_EQ(TrustedProxies().clientOf(request), row.peer);
    }
    EXPECT_TRUE(TrustedProxies::parse("::/0").trusts("8.8.8.8"));
    EXPECT_TRUE(TrustedProxies::parse("192.168.1.7").trusts("192.168.1.7"));
    EXPECT_FALSE(TrustedProxies::parse("192.168.1.7").trusts("192.168.1.8"));
    EXPECT_TRUE(TrustedProxies::parse("192.168.0.0/23").trusts("192.168.1.255"));
    EXPECT_FALSE(TrustedProxies::parse("192.168.0.0/23").trusts("192.168.2.0"));
    // An empty list, a prefix past 32 or 128, a missing prefix length, a word or a trailing comma
    // are all refused.
    for (const char* bad : {"", "10.0.0.0/33", "::1/129", "10.0.0.0/", "nonsense", "10.0.0.0/8,"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TrustedProxies::parse(bad), std::invalid_argument);
    }
    EXPECT_EQ(CommandLine::serveConfig(
                  {"--listen", "h:1", "--data", "d", "--trust-proxy", "127.0.0.1/32"})
                  .trustedProxies,
              TrustedProxies::parse("127.0.0.1/32"));
}

TEST(KeyRing, StoresOnlyHashesAndRevokes) {
    const pellix::testing::TempDir dir;
    Database db(dir / "db.sqlite3");
    KeyRing keys(db);
    const testing::ManualClock clock;
    const std::string free = keys.add(PlanKind::free, clock.now());
    const std::string pro = keys.add(PlanKind::pro, clock.now());
    // A key is "plx_" followed by 32 letters and digits.
    EXPECT_TRUE(std::regex_match(free, std::regex("plx_[0-9A-Za-z]{32}")));
    EXPECT_NE(free, pro);

    EXPECT_EQ(keys.find(free)->plan, PlanKind::free);
    EXPECT_EQ(keys.find(pro)->plan, PlanKind::pro);
    // Lookup needs the exact key, so an extended or empty one finds nothing.
    EXPECT_EQ(keys.find(free + "x"), std::nullopt);
    EXPECT_EQ(keys.find(""), std::nullopt);

    // The table must never hold a key in plain text.
    auto rows = db.prepare("SELECT hash FROM keys");
    while (rows.step()) {
        EXPECT_NE(rows.text(0), free);
        EXPECT_NE(rows.text(0), pro);
    }

    // revoke accepts either the numeric id as text or the key itself. A second revoke of the same
    // key returns false.
    EXPECT_TRUE(keys.revoke(std::to_string(keys.find(free)->id), clock.now()));
    EXPECT_EQ(keys.find(free), std::nullopt);
    EXPECT_TRUE(keys.revoke(pro, clock.now()));
    EXPECT_FALSE(keys.revoke(pro, clock.now()));
    // Revoked keys stay listed, marked revoked, and the free key added first comes first.
    EXPECT_EQ(keys.list().size(), 2u);
    EXPECT_TRUE(keys.list()[0].revoked);
}

TEST(RateLimiter, AdmitsUpToTheLimitPerAddressAndWindow) {
    testing::ManualClock clock;
    // The limit is 2 admissions per address in any 60-second window. A refusal returns the seconds
    // until the oldest admission leaves the window.
    RateLimiter limiter(clock, 2, std::chrono::seconds{60});
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
    clock.advance(std::chrono::seconds{10});
    EXPECT_EQ(limiter.admit("a"), std::nullopt);
    // At t=10 the admission from t=0 leaves at t=60, so the wait is 50. Asking wait does not use
    // an admission, and the refused admit reports the same 50.
    EXPECT_EQ(limiter.wait("a"), 50);
    EXPECT_EQ(limiter.admit("a"), 50);
    EXPECT_EQ(limiter.admit("b"), std::nullopt); // another address has its own count
    clock.advance(std::chrono::seconds{50});
    EXPECT_EQ(limiter.admit("a"), std::nullopt); // the first admission has left the window
    // At t=60 the admission from t=10 still counts until t=70, so after this admit the next must
    // wait 10.
    EXPECT_EQ(limiter.admit("a"), 10);

    // A limit of 0 admits every request.
    RateLimiter unlimited(clock, 0, std::chrono::seconds{60});
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(unlimited.admit("a"), std::nullopt);
    }
}

} // namespace
} // namespace pellix::server
