/*
 * Runs the model against pellix-server inside this test process, through the real uploader and the
 * shared HTTP session. The fixture sets up three plans on a manual clock and points the model at
 * the service, so tests cover limits the model checks before sending, a saved key that is checked
 * against the service, uploads whose links are fetched back from the service, and deletion.
 */
#include "tests/PellixDava/model/ModelRig.hpp"
#include "tests/pellix-server/RunningServer.hpp"

#include "PellixKit/records/Limits.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::FileUrls;
using app::KeyState;
using namespace std::chrono_literals;

// The model against pellix-server running in this process, through the real uploader.
class ModelEndToEnd : public ::testing::Test, public ModelRig {
  protected:
    ModelEndToEnd() {
        server::ServerConfig config;
        config.dataDir = dir / "service";
        // The tests show what the first fields mean: the per-file ceiling (1000 bytes without a
        // key, 2 MB on free) and retention in seconds (30 days on free); free's third field is its
        // 10 MB total.
        config.anonymous = {1000, 24 * 3600, 0};
        config.free = {2'000'000, 30 * 86400, 10'000'000};
        config.pro = {5'000'000, 0, 100'000'000};
        // The service runs on its own manual clock, which also stamps the keys it issues.
        service = std::make_unique<server::testing::RunningServer>(config, serviceClock);
        // The model's host is set to the running service's URL before any test starts a model.
        host = service->url();
    }

    // What the service serves at a stored file's URL.
    static HttpResponse fetch(const std::string& url) {
        // A plain GET with no headers, so the link is fetched as anyone would fetch it.
        return HttpSession::shared()->data({"GET", url, {}});
    }

    server::testing::ManualClock serviceClock;
    std::unique_ptr<server::testing::RunningServer> service;
};

TEST_F(ModelEndToEnd, UploadsWithoutAKeyWithinThePublicCeiling) {
    auto model = startModel();
    // Without a key the model's ceiling is the anonymous per-file limit.
    EXPECT_EQ(model->ceiling(), 1000);

    model->upload(FileUrls{file("note.txt", "hello, service")});
    queue.runUntilIdle();
    ASSERT_EQ(toasts.posted.back(), (PostedToast{"Link copied.", "note.txt", false}));
    const std::string link = pasteboard.text().value_or("");
    // The link placed on the pasteboard serves the uploaded bytes back.
    EXPECT_EQ(fetch(link).body, "hello, service");
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].url.text(), link);
    // An upload without a key leads the model to suggest one.
    EXPECT_TRUE(model->suggestKey());

    // Over the public ceiling: refused here, before anything is sent.
    model->upload(FileUrls{file("big.bin", std::string(1001, 'b'))});
    queue.runUntilIdle();
    EXPECT_EQ(toasts.posted.back(),
              (PostedToast{"Not uploaded",
                           Limits::tooLarge("big.bin", 1001, 1000, Limits::Tier::anonymous,
                                            Limits::appPage(*Url::parse(*host))),
                           true}));
    EXPECT_EQ(model->history().size(), 1u);
}

TEST_F(ModelEndToEnd, ChecksASavedKeyThenUploadsAndDeletes) {
    auto model = startModel();
    // The leading spaces around a fresh free-plan key must not stop it from working.
    model->setKey("  " +
                  service->server().state().keys.add(server::PlanKind::free, serviceClock.now()));
    model->saveSettings();
    // The key check finishes within the second the queue is advanced by.
    queue.advance(1s);
    EXPECT_EQ(model->keyState(), KeyState::good("Key works. 0 B of 10 MB used. up to 2 MB "
                                                "per file."));
    EXPECT_EQ(model->tier(), Limits::Tier::free);
    // The free plan's 30-day retention reaches the settings store once the key is known.
    EXPECT_EQ(store().retention(), 30.0 * 86400);

    // Two files in one upload give one toast for both, and history lists them in the order given.
    model->upload(FileUrls{file("a.txt", "first"), file("b.txt", "second")});
    queue.runUntilIdle();
    ASSERT_EQ(toasts.posted.back().title, "2 links copied.");
    ASSERT_EQ(model->history().size(), 2u);
    const Upload first = model->history()[0];
    EXPECT_EQ(first.name, "a.txt");

    model->deleteUpload(first);
    queue.runUntilIdle();
    EXPECT_EQ(model->message(), "Deleted.");
    // After deletion the service no longer serves the file: its link answers 404.
    EXPECT_EQ(fetch(first.url.text()).status, 404);
    ASSERT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].name, "b.txt");
    // With a key set the model no longer suggests one.
    EXPECT_FALSE(model->suggestKey());
}

} // namespace
} // namespace pellix::testing
