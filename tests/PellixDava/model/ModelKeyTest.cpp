/*
 * Tests how the model learns about and checks the account key. Without a key it is anonymous at
 * once and asks /limits for the public ceiling. With a key it waits 0.6 s, then asks /stats with a
 * Bearer header, taking tier, ceiling and stored retention from the answer. Each new check
 * restarts the pause. Answers overtaken by a newer check are ignored when they fail, and so are
 * public limits. Saving trims the form's text before storing it, and a key that cannot be written
 * leaves the old one.
 */
#include "tests/PellixDava/model/ModelRig.hpp"

#include "tests/support/Files.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::KeyState;
using Tier = Limits::Tier;
using namespace std::chrono_literals;

// Thirty days in seconds, 2,592,000.
constexpr std::int64_t thirtyDays = 30 * 86400;

// A standing answer where only the per-file maximum and the retention vary. 1.5 MB used of 10 MB
// gives the account sentence its usage clause.
Standing standing(std::int64_t maxFile, std::optional<std::int64_t> retention = thirtyDays) {
    return Standing{3, 1'500'000, 10'000'000, maxFile, 1000, retention};
}

class ModelKey : public ::testing::Test, public ModelRig {};

TEST_F(ModelKey, WithoutAKeyIsAnonymousAtOnceAndLearnsThePublicCeiling) {
    store().setRetention(3600);
    server.respond(200, limitsAnswer(1000));

    // makeModel, not startModel, so the state can be read before any request is answered.
    auto model = makeModel();
    EXPECT_EQ(model->keyState(), KeyState::anonymous());
    EXPECT_EQ(model->tier(), Tier::anonymous);
    EXPECT_EQ(model->ceiling(), std::nullopt);
    EXPECT_EQ(model->key(), "");
    queue.runUntilIdle();

    EXPECT_EQ(model->ceiling(), 1000);
    const auto requests = requestsTo("/limits");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ModelKey, AStoredKeyIsCheckedAfterAPause) {
    store().keyFile().write("plx_mine");
    server.respond(200, standingAnswer(standing(2'000'000)));

    auto model = makeModel();
    // The stored key shows as checking until the delayed request is answered.
    EXPECT_EQ(model->keyState(), KeyState::checking());
    EXPECT_EQ(model->key(), "plx_mine");
    EXPECT_TRUE(model->keyStored());
    // 0.59 s is still inside the 0.6 s pause, so nothing has been sent.
    queue.advance(0.59s);
    EXPECT_TRUE(server.requests().empty());

    queue.advance(0.02s);
    const auto requests = requestsTo("/stats");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer plx_mine");
    // Sizes are decimal: 1,500,000 bytes is "1.5 MB", 10,000,000 is "10 MB", 2,000,000 is "2 MB".
    EXPECT_EQ(model->keyState(), KeyState::good("Key works. 1.5 MB of 10 MB used. up to 2 MB "
                                                "per file."));
    EXPECT_EQ(model->ceiling(), 2'000'000);
    EXPECT_EQ(model->tier(), Tier::free);
    EXPECT_EQ(server.requests().size(), 1u) << "no limits query with a key";
}

TEST_F(ModelKey, OfSeveralChecksWithinThePauseOnlyTheLastIsSent) {
    store().keyFile().write("plx_mine");
    server.respond(200, standingAnswer(standing(2'000'000)));

    // Each verify restarts the pause. The start schedules a check for 0.6 s. The verify at 0.3 s
    // moves it to 0.9 s, and the one at 0.6 s moves it to 1.2 s. At 1.19 s nothing is sent, and
    // the later advance sends one request.
    auto model = makeModel();
    queue.advance(0.3s);
    model->verify();
    queue.advance(0.3s);
    model->verify();
    queue.advance(0.59s);
    EXPECT_TRUE(server.requests().empty());

    queue.advance(10s);
    EXPECT_EQ(requestsTo("/stats").size(), 1u);
    EXPECT_EQ(model->keyState().kind, KeyState::Kind::good);
}

// A retention of 0 means kept until deleted, which only paying plans get.
TEST(ModelKeys, LearnThePlanAndItsRetentionFromTheCheck) {
    // Retention 0 means paying, and the store's retention is cleared. Thirty days means free,
    // stored as 30 days. No retention in the answer means free, and it also clears the 3600 set
    // before.
    const struct {
        std::optional<std::int64_t> retention;
        Tier tier;
        std::optional<double> stored;
    } cases[] = {
        {0, Tier::paying, std::nullopt},
        {thirtyDays, Tier::free, double(thirtyDays)},
        {std::nullopt, Tier::free, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retention.value_or(-1));
        ModelRig rig;
        rig.store().keyFile().write("plx_mine");
        rig.store().setRetention(3600);
        rig.server.respond(200, ModelRig::standingAnswer(standing(5'000'000, c.retention)));

        const auto model = rig.startModel();

        EXPECT_EQ(model->tier(), c.tier);
        EXPECT_EQ(model->ceiling(), 5'000'000);
        EXPECT_EQ(rig.store().retention(), c.stored);
    }
}

// The usage clause appears only with a known byte count and a non-zero quota. Otherwise just the
// per-file limit is said, and a zero count still prints as "0 B".
TEST(ModelKeys, DescribeTheAccountInOneSentence) {
    const struct {
        std::optional<std::int64_t> bytes;
        std::int64_t quota;
        std::string text;
    } cases[] = {
        {1'500'000, 10'000'000, "Key works. 1.5 MB of 10 MB used. up to 2 MB per file."},
        {0, 1, "Key works. 0 B of 1 B used. up to 2 MB per file."},
        {std::nullopt, 10'000'000, "Key works. up to 2 MB per file."},
        {1'500'000, 0, "Key works. up to 2 MB per file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ModelRig rig;
        rig.store().keyFile().write("plx_mine");
        rig.server.respond(
            200, ModelRig::standingAnswer({std::nullopt, c.bytes, c.quota, 2'000'000, {}, {}}));

        EXPECT_EQ(rig.startModel()->keyState(), KeyState::good(c.text));
    }
}

// Shown only in the settings form: no toast, no status line.
TEST_F(ModelKey, AFailedCheckShowsAsABadKeyAndForgetsTheCeiling) {
    store().keyFile().write("plx_mine");
    // Retention 0 makes the first check report a paying account, so the tier can be seen to
    // survive the failed check.
    server.respond(200, standingAnswer(standing(2'000'000, 0)));
    server.respond(401, R"({"error":"That key is not known."})");
    auto model = startModel();
    ASSERT_EQ(model->tier(), Tier::paying);

    model->verify();
    queue.advance(1s);

    const std::string reason =
        UploadError::refused(401, refusalReason(R"({"error":"That key is not known."})", 401))
            .what();
    // A failed check clears the ceiling but keeps the tier learned earlier.
    EXPECT_EQ(model->keyState(), KeyState::bad(reason));
    EXPECT_EQ(model->ceiling(), std::nullopt);
    EXPECT_EQ(model->tier(), Tier::paying);
    EXPECT_TRUE(toasts.posted.empty());
    EXPECT_EQ(model->message(), std::nullopt);
}

// A newer verify() arrives while the first check's request is on its way: a failure of the
// older check changes nothing, a success is applied and later overwritten by the newer one.
TEST(ModelKeys, ACheckOvertakenByANewerOneOnlyAppliesASuccess) {
    const auto good = KeyState::good("Key works. 1.5 MB of 10 MB used. up to 1 KB per file.");
    const auto bad = KeyState::bad(
        UploadError::refused(401, refusalReason(R"({"error":"No."})", 401)).what());
    const struct {
        bool firstSucceeds;
        KeyState afterFirst;
        std::optional<std::int64_t> ceilingAfterFirst;
        KeyState afterSecond;
        std::optional<std::int64_t> ceilingAfterSecond;
    } cases[] = {
        {false, KeyState::checking(), std::nullopt, good, 1000},
        {true, good, 1000, bad, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstSucceeds);
        ModelRig rig;
        rig.store().keyFile().write("plx_mine");
        const std::string works = ModelRig::standingAnswer(standing(1000));
        const std::string refusal = R"({"error":"No."})";
        // Replies are set so that the first /stats request gets one outcome and the second gets
        // the other.
        rig.server.respond(c.firstSucceeds ? 200 : 401, c.firstSucceeds ? works : refusal);
        rig.server.respond(c.firstSucceeds ? 401 : 200, c.firstSucceeds ? refusal : works);
        auto model = rig.makeModel();
        bool once = false;
        // When the first request is about to go, a verify is posted once. It reaches the model
        // before that request's answer is applied, so the first answer is overtaken. std::exchange
        // makes the hook fire only once.
        rig.session->beforeRequest = [&](const HttpRequest&) {
            if (!std::exchange(once, true)) {
                rig.queue.post([&] { model->verify(); });
            }
        };

        // At 0.6 s the first check's answer arrives. A failure is dropped, leaving checking; a
        // success is applied.
        rig.queue.advance(0.6s);
        EXPECT_EQ(model->keyState(), c.afterFirst);
        EXPECT_EQ(model->ceiling(), c.ceilingAfterFirst);

        // The posted verify paused another 0.6 s, so by 1.2 s the second check has answered and
        // its outcome wins.
        rig.queue.advance(0.6s);
        EXPECT_EQ(rig.requestsTo("/stats").size(), 2u);
        EXPECT_EQ(model->keyState(), c.afterSecond);
        EXPECT_EQ(model->ceiling(), c.ceilingAfterSecond);
    }
}

TEST_F(ModelKey, PublicLimitsArrivingAfterANewerCheckAreIgnored) {
    server.respond(200, limitsAnswer(1000));
    server.respond(200, standingAnswer(standing(2'000'000)));
    auto model = makeModel();
    // As the /limits request leaves, a key is typed and saved, which starts a newer check before
    // the limits answer lands.
    session->beforeRequest = [&](const HttpRequest& request) {
        if (request.url.ends_with("/limits")) {
            queue.post([&] {
                model->setKey("plx_new");
                model->saveSettings();
            });
        }
    };

    // The limits answer of 1000 is ignored: the ceiling stays unknown while the new key is
    // checked.
    queue.runUntilIdle();
    EXPECT_EQ(model->keyState(), KeyState::checking());
    EXPECT_EQ(model->ceiling(), std::nullopt);

    queue.advance(1s);
    EXPECT_EQ(model->ceiling(), 2'000'000);
}

TEST(ModelKeys, SavingTrimsSpacesAndTabsButKeepsLineBreaks) {
    // Leading and trailing spaces and tabs go, but trimming stops at a line break. So "\t 12h \n"
    // is stored as "12h \n". The key "plx_abc\n" still reads back from the key file as "plx_abc".
    // An empty key leaves no key stored.
    const struct {
        std::string key;
        std::string expiresIn;
        std::string storedKey;
        std::string storedExpiry;
    } cases[] = {
        {"  plx_abc\t", "  7d\t", "plx_abc", "7d"},
        {"plx_abc\n", "\t 12h \n", "plx_abc", "12h \n"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ModelRig rig;
        rig.store().keyFile().write("plx_old");
        rig.server.respond(200, ModelRig::standingAnswer(standing(2'000'000)));
        auto model = rig.startModel();

        model->setKey(c.key);
        model->setExpiresIn(c.expiresIn);
        model->saveSettings();
        rig.queue.advance(1s);

        EXPECT_EQ(rig.store().keyFile().read().value_or(""), c.storedKey);
        EXPECT_EQ(rig.store().expiresIn(), c.storedExpiry);
        EXPECT_EQ(model->key(), c.key) << "the form keeps what was typed";
        EXPECT_EQ(model->expiresIn(), c.expiresIn);
        // With no key stored, the model is anonymous again and asks /limits once, because the
        // start-up request had been a /stats check.
        if (c.storedKey.empty()) {
            EXPECT_EQ(model->keyState(), KeyState::anonymous());
            EXPECT_EQ(rig.requestsTo("/limits").size(), 1u);
        } else {
            EXPECT_EQ(rig.requestsTo("/stats").back().header("Authorization"),
                      "Bearer " + c.storedKey);
        }
    }
}

// The key file cannot take it; the rest of saving goes on, and nothing is said.
TEST_F(ModelKey, SavingAKeyThatCannotBeWrittenStillSavesTheRest) {
    store().keyFile().write("plx_old");
    server.respond(200, standingAnswer(standing(2'000'000)));
    auto model = startModel();
    // Another program adds to the history meanwhile.
    store().remember({StoredFile{*Url::parse(storedUrl("cli.txt")), "cli.txt", 3, {}}},
                     clock.now());

    // The key file refuses this byte, so the old key stays. Expiry saving and the history reload
    // still happen.
    model->setKey("plx_\xff");
    model->setExpiresIn("1h");
    model->saveSettings();

    EXPECT_EQ(store().keyFile().read(), "plx_old");
    EXPECT_EQ(store().expiresIn(), "1h");
    // The reload during saving picks up the entry another program added to the store.
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].name, "cli.txt");
    EXPECT_EQ(model->keyState(), KeyState::checking());
    EXPECT_TRUE(toasts.posted.empty());
    EXPECT_EQ(model->message(), std::nullopt);
    queue.advance(1s);
    // A second /stats request is sent after the pause, on top of the one made at start.
    EXPECT_EQ(requestsTo("/stats").size(), 2u);
}

} // namespace
} // namespace pellix::testing
