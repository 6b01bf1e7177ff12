/*
 * Checks that Expiry::parse reads a positive count of minutes, hours or days into seconds and
 * rejects everything else, and that timeLeft writes seconds back in that same notation.
 */
#include "PellixKit/records/Expiry.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

using std::chrono::seconds;

TEST(Expiry, ReadsMinutesHoursAndDays) {
    EXPECT_EQ(Expiry::parse("30m"), seconds{1800});
    EXPECT_EQ(Expiry::parse("12h"), seconds{43200});
    EXPECT_EQ(Expiry::parse("7d"), seconds{604800});
    // Rejected: no digits, zero, a sign, no unit, a seconds or capital unit, a fraction,
    // surrounding spaces, eleven digits, and 400000 days, which is over the ceiling.
    for (const char* bad : {"", "m", "0m", "-5m", "5", "5s", "5M", "1.5h", " 5m", "5m ", "+5m",
                            "99999999999d", "400000d"}) {
        EXPECT_EQ(Expiry::parse(bad), std::nullopt) << bad;
    }
}

TEST(Expiry, TakesUpToAThousandYearsOfNineDigitsAtMost) {
    // 366000 days times 86400 is 31622400000 seconds, the largest accepted; one day more is
    // refused.
    EXPECT_EQ(Expiry::parse("366000d"), seconds{366000LL * 86400});
    EXPECT_EQ(Expiry::parse("366001d"), std::nullopt);
    // Leading zeros count as digits: nine digits are accepted, ten are not.
    EXPECT_EQ(Expiry::parse("000000030m"), seconds{1800});
    EXPECT_EQ(Expiry::parse("0000000030m"), std::nullopt);
}

TEST(Expiry, WritesTheTimeLeftInTheLettersItReads) {
    for (const char* text : {"1m", "30m", "12h", "7d"}) {
        EXPECT_EQ(Expiry::timeLeft(*Expiry::parse(text)), text);
    }
    // Rounding up stays within range at the far end.
    EXPECT_EQ(Expiry::timeLeft(seconds::max()), "106751991167301d");
}

} // namespace
} // namespace pellix
