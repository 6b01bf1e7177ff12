/*
 * Checks ApplicationService and RunningInstance over two connections to one private bus. The first
 * claim owns the name; a later one finds it taken and forwards file lists and actions to the
 * owner. The fixture records each uploadFiles notification, counts uploadClipboard ones, and logs
 * the activation tokens passed to the settings callback. Forwarded requests are posted to the
 * FakeMainQueue, so their effects are visible only after runUntilIdle.
 */
#include "PellixDava/platform/dbus/ApplicationService.hpp"
#include "PellixDava/platform/dbus/RunningInstance.hpp"
#include "tests/PellixDava/PrivateBusTest.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <any>
#include <memory>

namespace pellix::app {
namespace {

using pellix::testing::FakeMainQueue;
using pellix::testing::PrivateBusTest;
using pellix::testing::ScopedEnv;

// Two connections to one private bus: the running instance, and a later start.
class ApplicationServiceTest : public PrivateBusTest {
  protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        // Each uploadFiles notification carries a FileUrls, which is recorded in arrival order.
        notifications.observe(uploadFiles, [this](const std::any& object) {
            received.push_back(std::any_cast<FileUrls>(object));
        });
        notifications.observe(uploadClipboard, [this](const std::any&) { ++clipboardUploads; });
    }

    FakeMainQueue queue;
    Notifications notifications;
    std::vector<FileUrls> received;
    int clipboardUploads = 0;
    std::vector<std::string> settingsShown;
    ApplicationService service{
        queue, notifications, [this](const std::string& token) { settingsShown.push_back(token); }};
};

TEST_F(ApplicationServiceTest, TheFirstOwnsTheNameAndLaterStartsHandTheirRequestsToIt) {
    ASSERT_EQ(service.claim(connection("instance")), ApplicationService::Claim::owned);
    ApplicationService later(queue, notifications, [](const std::string&) {});
    EXPECT_EQ(later.claim(connection("later")), ApplicationService::Claim::taken);

    const FileUrls urls{"file:///tmp/a%20b.png", "file:///tmp/missing", "https://not.a/file",
                        "file:///tmp/a%20b.png"};
    // nullopt means the running instance accepted the request.
    EXPECT_EQ(RunningInstance::open(connection("later"), urls), std::nullopt);
    EXPECT_TRUE(received.empty()) << "posted for the next turn, not delivered in the call";
    queue.runUntilIdle();
    // Duplicates, missing files and non-file URLs all arrive unchanged, in one notification.
    EXPECT_EQ(received, std::vector<FileUrls>{urls}) << "the list unchanged, one notification";

    EXPECT_EQ(RunningInstance::activateAction(connection("later"), "upload-clipboard"),
              std::nullopt);
    queue.runUntilIdle();
    EXPECT_EQ(clipboardUploads, 1);

    {
        // The token is taken from XDG_ACTIVATION_TOKEN during the call; the expected log holds
        // that token and one empty token.
        ScopedEnv token("XDG_ACTIVATION_TOKEN", "token-from-the-desktop");
        EXPECT_EQ(RunningInstance::activateAction(connection("later"), "settings"), std::nullopt);
    }
    EXPECT_EQ(RunningInstance::activateAction(connection("later"), "settings"), std::nullopt);
    EXPECT_EQ(RunningInstance::activate(connection("later")), std::nullopt);
    queue.runUntilIdle();
    EXPECT_EQ(settingsShown, (std::vector<std::string>{"token-from-the-desktop", ""}));

    // An unknown action returns an error naming it, and must trigger no upload of either kind.
    const auto unknown = RunningInstance::activateAction(connection("later"), "format-disk");
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->find("format-disk"), std::string::npos) << *unknown;
    queue.runUntilIdle();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(clipboardUploads, 1);

    // The named connection is dropped so that the next test starts with the name free.
    QDBusConnection::disconnectFromBus("instance");
}

TEST_F(ApplicationServiceTest, WithoutABusItRunsAlone) {
    const auto nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere");
    // An unreachable bus yields Claim::failed, and the application then runs alone.
    EXPECT_EQ(service.claim(nowhere), ApplicationService::Claim::failed);
    QDBusConnection::disconnectFromBus("nowhere");
}

TEST_F(ApplicationServiceTest, NobodyToHandARequestToIsAnError) {
    // With no instance owning the name, open returns an error message.
    EXPECT_NE(RunningInstance::open(connection("later"), {"file:///tmp/a"}), std::nullopt);
}

} // namespace
} // namespace pellix::app
