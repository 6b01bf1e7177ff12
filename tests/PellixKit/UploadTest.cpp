/*
 * Checks the Upload history record: how Upload::make picks an expiry, how remaining() turns the
 * time left into a short label, how gone() tells expiry, and how toJson and fromJson write and
 * read the record. Each test builds records around the fixed instant now, either directly or
 * through expiringAt, so expected dates can be written as offsets from it. JSON dates drop
 * sub-second parts, so round trips are compared against floor<seconds>.
 */
#include "PellixKit/records/Upload.hpp"
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/RecordError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pellix {
namespace {

using namespace std::chrono;
using json = nlohmann::json;

// A whole-second instant plus 250 ms, so every JSON round trip below visibly loses the fraction
// and must be compared against floor<seconds>(now).
const Date now = sys_seconds{seconds{1738333530}} + milliseconds{250};

// Builds a three-byte upload made at now that expires at the given instant, or never when
// expiresAt is nullopt; only the expiry varies between callers.
Upload expiringAt(std::optional<Date> expiresAt) {
    return Upload{*Url::parse("https://h.example/f/a.png"), "a.png", 3, expiresAt, now};
}

// One row of the remaining-time table: the time left before expiry and the label remaining(now)
// must give, where nullopt means no label.
struct RemainingCase {
    Date::duration left;
    std::optional<std::string> text;
};

// Shows a row in gtest failure output as its seconds left, instead of a raw byte dump of the
// struct.
void PrintTo(const RemainingCase& c, std::ostream* os) {
    *os << duration<double>(c.left).count() << " s left";
}

class RemainingTime : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingTime, RoundsUpToMinutesHoursOrDays) {
    // The table expects whole minutes, rounded up, below one hour (61 s gives 2m, 3599 s gives
    // 60m). Below 48 hours it expects whole hours, rounded up (3601 s gives 2h). From 48 hours on
    // it expects whole days, rounded up (172801 s gives 3d). Fractions of a second are dropped
    // first, and at zero or below there is no label.
    EXPECT_EQ(expiringAt(now + GetParam().left).remaining(now), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemainingTime,
    ::testing::Values(RemainingCase{seconds{1}, "1m"}, RemainingCase{seconds{59}, "1m"},
                      RemainingCase{seconds{60}, "1m"}, RemainingCase{seconds{61}, "2m"},
                      RemainingCase{seconds{90}, "2m"}, RemainingCase{seconds{3599}, "60m"},
                      RemainingCase{seconds{3600}, "1h"}, RemainingCase{seconds{3601}, "2h"},
                      RemainingCase{hours{47} + minutes{59} + seconds{59}, "48h"},
                      RemainingCase{seconds{172800}, "2d"}, RemainingCase{seconds{172801}, "3d"},
                      RemainingCase{days{30}, "30d"},
                      // Cut toward zero: 1.9 s left is 1 s, 0.9 s is nothing.
                      RemainingCase{milliseconds{1900}, "1m"},
                      RemainingCase{seconds{3599} + milliseconds{999}, "60m"},
                      RemainingCase{milliseconds{900}, std::nullopt},
                      RemainingCase{seconds{0}, std::nullopt},
                      RemainingCase{-seconds{30}, std::nullopt},
                      RemainingCase{-days{3}, std::nullopt}));

TEST(UploadEntry, WithoutExpiryHasNoTimeLeftAndIsNeverGone) {
    const Upload upload = expiringAt(std::nullopt);
    EXPECT_EQ(upload.remaining(now), std::nullopt);
    EXPECT_FALSE(upload.gone(now + days{10000}));
}

TEST(UploadEntry, IsGoneFromTheMomentOfItsExpiry) {
    const Upload upload = expiringAt(now);
    EXPECT_TRUE(upload.gone(now));
    EXPECT_TRUE(upload.gone(now + seconds{1}));
    // The boundary is inclusive: the expiry instant itself counts as gone, and one nanosecond
    // before it does not.
    EXPECT_FALSE(upload.gone(now - nanoseconds{1}));
}

TEST(UploadEntry, TakesTheServicesExpiryElseTheRetentionElseNone) {
    const Url url = *Url::parse("https://h.example/f/b.txt");
    const Date served = now + days{2};
    const StoredFile withExpiry{url, "b.txt", 42, served};
    const StoredFile withoutExpiry{url, "b.txt", 42, std::nullopt};

    // The stored file's own expiry wins and the retention is ignored. Otherwise the retention, in
    // possibly fractional seconds, is added to now (1.5 gives 1500 ms), and with neither there is
    // no expiry.
    EXPECT_EQ(Upload::make(withExpiry, now, 3600.0), (Upload{url, "b.txt", 42, served, now}));
    EXPECT_EQ(Upload::make(withoutExpiry, now, 3600.0).expiresAt, now + hours{1});
    EXPECT_EQ(Upload::make(withoutExpiry, now, 1.5).expiresAt, now + milliseconds{1500});
    EXPECT_EQ(Upload::make(withoutExpiry, now, std::nullopt).expiresAt, std::nullopt);
}

TEST(UploadEntry, AHugeRetentionStillGivesADateThatCanBeWrittenAndRead) {
    const StoredFile file{*Url::parse("https://h.example/f/c"), "c", 1, std::nullopt};
    // The test asks only that a retention of 1e300 seconds still yields a date more than 50 years
    // ahead, and that this date survives toJson and fromJson at whole-second precision.
    const Upload upload = Upload::make(file, now, 1e300);
    ASSERT_TRUE(upload.expiresAt.has_value());
    EXPECT_GT(*upload.expiresAt, now + days{365 * 50});
    EXPECT_EQ(Upload::fromJson(upload.toJson()).expiresAt, floor<seconds>(*upload.expiresAt));
}

TEST(UploadJson, WritesCamelCaseMembersWithUtcWholeSecondsAndLeavesOutAnAbsentExpiry) {
    const Upload upload{*Url::parse("https://h.example/f/a%20b.png"), "a b.png", 12, now + hours{1},
                        now};
    // Members are camelCase, dates are UTC with whole seconds and a Z suffix, and the URL keeps
    // its percent escape. A missing expiry leaves the member out rather than writing null.
    EXPECT_EQ(upload.toJson(), json::parse(R"({"url":"https://h.example/f/a%20b.png",
        "name":"a b.png","sizeBytes":12,"expiresAt":"2025-01-31T15:25:30Z",
        "uploadedAt":"2025-01-31T14:25:30Z"})"));
    EXPECT_FALSE(expiringAt(std::nullopt).toJson().contains("expiresAt"));

    // Reading back yields the same URL text, with both dates truncated to whole seconds.
    const Upload back = Upload::fromJson(upload.toJson());
    EXPECT_EQ(back.uploadedAt, floor<seconds>(now));
    EXPECT_EQ(back.expiresAt, floor<seconds>(now + hours{1}));
    EXPECT_EQ(back.url.text(), upload.url.text());
}

TEST(UploadJson, ReadsANullExpiryAsAbsentAndAcceptsZoneOffsets) {
    // A null expiresAt reads as absent, a +01:00 offset is taken off to give the UTC instant, and
    // unknown members such as other are ignored.
    const Upload upload = Upload::fromJson(json::parse(
        R"({"url":"https://h.example/f/x","name":"x","sizeBytes":1,"expiresAt":null,
            "uploadedAt":"2025-01-31T15:25:30+01:00","other":true})"));
    EXPECT_EQ(upload.expiresAt, std::nullopt);
    EXPECT_EQ(upload.uploadedAt, IsoDate::parse("2025-01-31T14:25:30Z"));
}

TEST(UploadJson, RefusesEntriesThatAreNotWhole) {
    const json good = json::parse(R"({"url":"https://h.example/f/x","name":"x","sizeBytes":1,
        "uploadedAt":"2025-01-31T14:25:30Z"})");
    // Each change breaks one member of an otherwise good entry: a text that is no URL, a wrong
    // JSON type, a size given as text or as a fraction, a date with a fractional second, a
    // required member set to null, or an unreadable expiry.
    const std::vector<std::pair<const char*, json>> changes{
        {"url", "not a url"},
        {"url", nullptr},
        {"name", 5},
        {"sizeBytes", "1"},
        {"sizeBytes", 1.5},
        {"uploadedAt", "2025-01-31T14:25:30.5Z"},
        {"uploadedAt", nullptr},
        {"expiresAt", "tomorrow"},
    };
    for (const auto& [member, value] : changes) {
        json bad = good;
        bad[member] = value;
        // The dump of the broken entry names the row that failed to throw; the context label is
        // passed only on this path.
        EXPECT_THROW(Upload::fromJson(bad, "history[0]"), RecordError) << bad.dump();
    }
    json snake = good;
    snake.erase("sizeBytes");
    snake["size_bytes"] = 1;
    // Only camelCase names are read: the snake_case spelling leaves sizeBytes missing.
    EXPECT_THROW(Upload::fromJson(snake), RecordError);
}

} // namespace
} // namespace pellix
