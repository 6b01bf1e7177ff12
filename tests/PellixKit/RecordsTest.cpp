/*
 * Checks the record types: IsoDate parsing and formatting of timestamps, reading and writing
 * StoredFile, Standing and PublicLimits as JSON, and Url parsing and appending. Readers take a
 * parsed nlohmann::json value and throw RecordError on bad input. The message names the member,
 * the location given by the caller and, where there is one, the offending value. The tables list
 * inputs that must be accepted with an exact result and inputs that must be refused.
 */
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/PublicLimits.hpp"
#include "PellixKit/records/RecordError.hpp"
#include "PellixKit/records/Standing.hpp"
#include "PellixKit/records/StoredFile.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pellix {
namespace {

using namespace std::chrono;
using json = nlohmann::json;

// A timestamp text and the Unix seconds it must parse to; an empty optional means parse must
// refuse it.
struct DateCase {
    const char* text;
    std::optional<std::int64_t> unixSeconds;
};

class DateParsing : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateParsing, AcceptsOnlyWholeSecondsWithAZone) {
    const auto parsed = IsoDate::parse(GetParam().text);
    if (GetParam().unixSeconds) {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(duration_cast<seconds>(parsed->time_since_epoch()).count(),
                  *GetParam().unixSeconds);
    } else {
        EXPECT_FALSE(parsed.has_value());
    }
}

// The first three are the same instant: 15:25:30 at +01:00 and 13:55:30 at -00:30 both come to
// 14:25:30 UTC, which is 1738333530. Refused are a fraction, a missing zone, a space or lower-case
// separators, a day or hour out of range, a zone without a colon, a trailing space, the years 1012
// and 9999, and the empty text.
INSTANTIATE_TEST_SUITE_P(Table, DateParsing,
                         ::testing::Values(DateCase{"2025-01-31T14:25:30Z", 1738333530},
                                           DateCase{"2025-01-31T15:25:30+01:00", 1738333530},
                                           DateCase{"2025-01-31T13:55:30-00:30", 1738333530},
                                           DateCase{"1970-01-01T00:00:00Z", 0},
                                           DateCase{"2024-02-29T00:00:00Z", 1709164800},
                                           DateCase{"2025-01-31T14:25:30.5Z", std::nullopt},
                                           DateCase{"2025-01-31T14:25:30", std::nullopt},
                                           DateCase{"2025-01-31 14:25:30Z", std::nullopt},
                                           DateCase{"2025-01-31t14:25:30z", std::nullopt},
                                           DateCase{"2025-02-30T14:25:30Z", std::nullopt},
                                           DateCase{"2025-01-31T24:00:00Z", std::nullopt},
                                           DateCase{"2025-01-31T14:25:30+0100", std::nullopt},
                                           DateCase{"2025-01-31T14:25:30Z ", std::nullopt},
                                           DateCase{"1012-01-31T14:25:30Z", std::nullopt},
                                           DateCase{"9999-12-31T23:59:59Z", std::nullopt},
                                           DateCase{"", std::nullopt}));

TEST(DateFormatting, WritesUtcWholeSecondsAndDropsTheFraction) {
    // 999 ms past a whole second: format must truncate to :30 rather than round to :31, and
    // parsing the result gives the time floored to seconds.
    const Date date = sys_seconds{seconds{1738333530}} + milliseconds{999};
    EXPECT_EQ(IsoDate::format(date), "2025-01-31T14:25:30Z");
    EXPECT_EQ(IsoDate::parse(IsoDate::format(date)), floor<seconds>(date));
}

TEST(StoredFileRecord, ReadsWithAndWithoutExpiry) {
    // The unknown member extra is ignored, and an expires_at of null reads the same as a missing
    // one. The URL text keeps its space as given.
    const auto withNull = StoredFile::fromJson(json::parse(
        R"({"url":"https://h.example/f/a b.png","name":"a b.png","size_bytes":12,"expires_at":null,"extra":[1]})"));
    EXPECT_EQ(withNull.url.text(), "https://h.example/f/a b.png");
    EXPECT_EQ(withNull.sizeBytes, 12);
    EXPECT_FALSE(withNull.expiresAt);

    const auto missing = StoredFile::fromJson(
        json::parse(R"({"url":"https://h.example/f/x","name":"x","size_bytes":0})"));
    EXPECT_FALSE(missing.expiresAt);

    const auto dated = StoredFile::fromJson(json::parse(
        R"({"url":"https://h.example/f/x","name":"x","size_bytes":0,"expires_at":"2025-01-31T14:25:30Z"})"));
    ASSERT_TRUE(dated.expiresAt);
    EXPECT_NE(dated, missing);
    // Writing and reading back keeps the record equal. An absent expiry is left out of the JSON
    // rather than written as null.
    EXPECT_EQ(StoredFile::fromJson(dated.toJson()), dated);
    EXPECT_FALSE(missing.toJson().contains("expires_at"));
}

// A JSON body that StoredFile must refuse, and the exact message it must throw.
struct BadRecordCase {
    const char* body;
    const char* message;
};

class BadStoredFile : public ::testing::TestWithParam<BadRecordCase> {};

TEST_P(BadStoredFile, SaysWhichMemberAndWhere) {
    try {
        // The second argument names where the record sits, and it appears in every message.
        StoredFile::fromJson(json::parse(GetParam().body), "files[1]");
        FAIL() << "read an unreadable record";
    } catch (const RecordError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// Missing and null members get different messages. The value is shown as JSON, so the string "12"
// keeps its quotes. 18446744073709551615 is 2 to the 64th minus one, which fits no signed 64-bit
// integer, and it is refused. A relative path is not a URL. When the body is not an object, only
// the location is named.
INSTANTIATE_TEST_SUITE_P(
    Table, BadStoredFile,
    ::testing::Values(
        BadRecordCase{R"({"url":"https://h/x","name":"x"})",
                      R"("size_bytes" is missing in files[1])"},
        BadRecordCase{R"({"url":"https://h/x","name":"x","size_bytes":null})",
                      R"("size_bytes" in files[1] is null)"},
        BadRecordCase{R"({"url":"https://h/x","name":"x","size_bytes":"12"})",
                      R"("size_bytes" in files[1] is not a whole number of 64 bits: "12")"},
        BadRecordCase{
            R"({"url":"https://h/x","name":"x","size_bytes":18446744073709551615})",
            R"("size_bytes" in files[1] is not a whole number of 64 bits: 18446744073709551615)"},
        BadRecordCase{R"({"url":"not a url","name":"x","size_bytes":1})",
                      R"("url" in files[1] is not a URL: "not a url")"},
        BadRecordCase{R"({"url":"/relative/x","name":"x","size_bytes":1})",
                      R"("url" in files[1] is not a URL: "/relative/x")"},
        BadRecordCase{R"({"url":"https://h/x","name":7,"size_bytes":1})",
                      R"("name" in files[1] is not a text: 7)"},
        BadRecordCase{
            R"({"url":"https://h/x","name":"x","size_bytes":1,"expires_at":"2025-01-31T14:25:30.5Z"})",
            R"("expires_at" in files[1] is not a date with whole seconds: "2025-01-31T14:25:30.5Z")"},
        BadRecordCase{R"(["https://h/x"])", "files[1] is not a JSON object"}));

TEST(StandingRecord, NeedsQuotaAndMaxFileOnly) {
    const auto minimal = Standing::fromJson(json::parse(R"({"quota_bytes":5,"max_file":6})"));
    // Of the six members, only the third and fourth, quota_bytes and max_file, are required; the
    // others default to empty. A files member given as a string is refused rather than converted.
    EXPECT_EQ(minimal, (Standing{std::nullopt, std::nullopt, 5, 6, std::nullopt, std::nullopt}));
    EXPECT_THROW(Standing::fromJson(json::parse(R"({"quota_bytes":5})")), RecordError);
    EXPECT_THROW(Standing::fromJson(json::parse(R"({"max_file":5})")), RecordError);
    EXPECT_THROW(Standing::fromJson(json::parse(R"({"quota_bytes":5,"max_file":6,"files":"2"})")),
                 RecordError);
    // Every member is set, with a zero in the last, and all must survive toJson and fromJson
    // unchanged.
    const Standing full{1, 2, 3, 4, 5, 0};
    EXPECT_EQ(Standing::fromJson(full.toJson()), full);
}

TEST(PublicLimitsRecord, NeedsAllThreeMembers) {
    const PublicLimits limits{1, 2, 3};
    EXPECT_EQ(PublicLimits::fromJson(limits.toJson()), limits);
    // Each pass starts from a full body and removes one member, so each of the three is shown to
    // be required on its own.
    for (const char* member : {"max_file_anonymous", "max_file", "max_file_pro"}) {
        json body = limits.toJson();
        body.erase(member);
        EXPECT_THROW(PublicLimits::fromJson(body), RecordError) << member;
    }
}

TEST(UrlValue, AppendsOnePathComponent) {
    // appending adds exactly one slash whether or not the base already ends in one, and it keeps a
    // port. A text without a scheme and a file URL are refused, while percent escapes in the path
    // are accepted.
    EXPECT_EQ(Url::parse("https://h.example/api")->appending("upload").text(),
              "https://h.example/api/upload");
    EXPECT_EQ(Url::parse("https://h.example/api/")->appending("upload").text(),
              "https://h.example/api/upload");
    EXPECT_EQ(Url::parse("http://127.0.0.1:8790")->appending("stats").text(),
              "http://127.0.0.1:8790/stats");
    EXPECT_FALSE(Url::parse("example.com/x"));
    EXPECT_FALSE(Url::parse("file:///tmp/x"));
    EXPECT_TRUE(Url::parse("https://h.example/f/%C3%A9t%C3%A9.png"));
}

} // namespace
} // namespace pellix
