/*
 * Checks the user-facing size texts: humanSize writes decimal byte counts in B, KB, MB or GB,
 * tooLarge and overCeiling build the refusal sentence whose tail depends on the tier, and appPage
 * gives the host, with any port, followed by /app.
 */
#include "PellixKit/records/Limits.hpp"

#include <gtest/gtest.h>

namespace pellix {
namespace {

struct SizeCase {
    std::int64_t bytes;
    const char* text;
};

class HumanSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HumanSize, GivesTheDecimalText) {
    EXPECT_EQ(Limits::humanSize(GetParam().bytes), GetParam().text);
}

// Units are powers of 1000. An exact multiple has no decimal (1000 gives "1 KB"), any other value
// has one (1001 gives "1.0 KB", and 1250 gives "1.2 KB", so a half is not rounded up). A value
// stays in its unit until the next threshold, so 999999 reads "1000.0 KB". GB is the largest unit,
// so 10^18 reads "1000000000 GB".
INSTANTIATE_TEST_SUITE_P(Table, HumanSize,
                         ::testing::Values(SizeCase{0, "0 B"}, SizeCase{999, "999 B"},
                                           SizeCase{1000, "1 KB"}, SizeCase{1001, "1.0 KB"},
                                           SizeCase{1250, "1.2 KB"}, SizeCase{1500, "1.5 KB"},
                                           SizeCase{999999, "1000.0 KB"}, SizeCase{1000000, "1 MB"},
                                           SizeCase{1234567, "1.2 MB"}, SizeCase{25000000, "25 MB"},
                                           SizeCase{1500000000, "1.5 GB"},
                                           SizeCase{2000000000000, "2000 GB"},
                                           SizeCase{1000000000000000000, "1000000000 GB"}));

TEST(HumanSize, IgnoresTheUserLocale) {
    // The current locale is saved so it can be restored afterwards; setlocale returning null falls
    // back to "C".
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // If the German locale is missing, setlocale fails and leaves the locale unchanged, so
    // skipping needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    // A German locale uses a decimal comma, so a point here shows that the formatting ignores the
    // locale.
    EXPECT_EQ(Limits::humanSize(1500), "1.5 KB");
    std::setlocale(LC_ALL, saved.c_str());
}

struct TooLargeCase {
    Limits::Tier tier;
    const char* sentence;
};

class TooLarge : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(TooLarge, NamesFileSizeCeilingAndWhatRaisesIt) {
    // 30000000 bytes reads as 30 MB and the 25000000 ceiling as 25 MB; only the closing part of
    // the sentence depends on the tier.
    EXPECT_EQ(Limits::tooLarge("clip.mov", 30000000, 25000000, GetParam().tier,
                               "pellix.example:8443/app"),
              GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(
    Tiers, TooLarge,
    ::testing::Values(
        TooLargeCase{Limits::Tier::anonymous,
                     "clip.mov is 30 MB, over the 25 MB a file can be without a key. A free key "
                     "raises that: pellix.example:8443/app"},
        TooLargeCase{Limits::Tier::free, "clip.mov is 30 MB, over the 25 MB a file your plan "
                                         "takes. Pro takes larger files: pellix.example:8443/app"},
        TooLargeCase{Limits::Tier::paying,
                     "clip.mov is 30 MB, over the 25 MB a file your plan takes."}));

TEST(TooLarge, KeepsANameWithSpacesAsItIs) {
    // 2000 and 1000 bytes read as 2 KB and 1 KB, and the paying tier adds no link.
    EXPECT_EQ(Limits::tooLarge("my clip.mov", 2000, 1000, Limits::Tier::paying, "x/app"),
              "my clip.mov is 2 KB, over the 1 KB a file your plan takes.");
}

// For a size not known yet: the same ceiling and tails, without the size.
TEST(OverCeiling, NamesTheCeilingAndWhatRaisesIt) {
    // Anonymous sentences point to a free key, free ones to Pro, and both end with the page;
    // paying ones end after the ceiling.
    const struct {
        Limits::Tier tier;
        const char* sentence;
    } cases[] = {
        {Limits::Tier::anonymous, "This upload is over the 25 MB a file can be without a key. A "
                                  "free key raises that: pellix.example:8443/app"},
        {Limits::Tier::free, "This upload is over the 25 MB a file your plan takes. Pro takes "
                             "larger files: pellix.example:8443/app"},
        {Limits::Tier::paying, "This upload is over the 25 MB a file your plan takes."},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(
            Limits::overCeiling("This upload", 25000000, example.tier, "pellix.example:8443/app"),
            example.sentence);
    }
}

TEST(AppPage, IsHostWithPortThenApp) {
    // An https URL with no explicit port gives just the host, while an explicit port is kept after
    // a colon.
    EXPECT_EQ(Limits::appPage(*Url::parse("https://pellix.example/")), "pellix.example/app");
    EXPECT_EQ(Limits::appPage(*Url::parse("http://127.0.0.1:8790/")), "127.0.0.1:8790/app");
}

} // namespace
} // namespace pellix
