/*
 * Runs the D-Bus Service on a private bus. One named connection plays the running application: it
 * exports the Service and owns the bundle name. A second connection plays a file manager and calls
 * UploadRequest::send. An accepted send is answered with an empty string, an empty list with a
 * message, and a name nobody owns with no answer at all; accepted items go through the main queue
 * to observers of uploadFiles.
 */
#include "PellixDava/platform/dbus/Service.hpp"
#include "PellixDava/platform/dbus/UploadRequest.hpp"
#include "tests/PellixDava/PrivateBusTest.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <any>
#include <memory>

namespace pellix::app {
namespace {

using pellix::testing::FakeLog;
using pellix::testing::FakeMainQueue;
using pellix::testing::LogLine;
using pellix::testing::ModelRig;
using pellix::testing::PrivateBusTest;

// The running application's Service on one connection of a private bus, owning the
// application's name, and a file manager's start on another.
class ServiceTest : public PrivateBusTest {
  protected:
    // Exports `service` and takes the application's name, as a start of the application does.
    static void serve(Service& service) {
        // A named connection from the fixture; stop() later drops it by the same name.
        QDBusConnection instance = connection("instance");
        ASSERT_TRUE(service.exportOn(instance));
        // The object is exported before the name is taken, so a caller that finds the name also
        // finds the object.
        ASSERT_TRUE(instance.interface()->registerService(QLatin1String(bundleIdentifier)));
    }

    // Disconnecting the named connection releases both the application's name and the exported
    // object.
    static void stop() { QDBusConnection::disconnectFromBus(QStringLiteral("instance")); }

    // std::nullopt means no answer came back; an empty string means the items were taken; any
    // other text is the service's reply.
    static std::optional<std::string> send(const FileUrls& urls) {
        return UploadRequest::send(connection("file-manager"), urls);
    }
};

TEST_F(ServiceTest, PassesTheItemsOnInOneNotificationOrAnswersThatThereIsNothing) {
    FakeMainQueue queue;
    Notifications notifications;
    FakeLog log;
    std::vector<FileUrls> received;
    notifications.observe(uploadFiles, [&](const std::any& object) {
        received.push_back(std::any_cast<FileUrls>(object));
    });
    Service service(queue, notifications, log);
    serve(service);

    const FileUrls two{"file:///tmp/b%20c.png", "smb://nas/share/a.pdf"};
    EXPECT_EQ(send(two), "");
    EXPECT_TRUE(received.empty()) << "posted for the next turn, not delivered in the call";
    queue.runUntilIdle();
    EXPECT_EQ(received, std::vector<FileUrls>{two}) << "both, in order, in one notification";

    // An empty list is still logged, with 0 items, but nothing is posted, so received keeps its
    // single entry.
    EXPECT_EQ(send({}), "Nothing to upload.");
    queue.runUntilIdle();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{"service", "Upload to Pellix with 2 item(s)"},
                                               {"service", "Upload to Pellix with 0 item(s)"}}));
    stop();
}

TEST_F(ServiceTest, AFolderReachesTheModelWhichAnswersWithItsToast) {
    ModelRig rig;
    rig.server.respond(200, ModelRig::limitsAnswer(1000));
    const auto model = rig.startModel();
    std::filesystem::create_directories(rig.dir / "folder");
    Service service(rig.queue, rig.notifications, rig.log);
    serve(service);

    // The Service accepts a folder like any item; the model refuses it afterwards with a toast and
    // sends no upload request.
    EXPECT_EQ(send({"file://" + (rig.dir / "folder").string()}), "");
    rig.queue.runUntilIdle();
    ASSERT_FALSE(rig.toasts.posted.empty());
    EXPECT_EQ(rig.toasts.posted.back(),
              (pellix::testing::PostedToast{
                  "Not uploaded",
                  "That could not be read. Only files can be uploaded, not folders.", true}));
    EXPECT_TRUE(rig.requestsTo("/upload").empty());
    stop();
}

TEST_F(ServiceTest, WithNobodyToTakeTheItemsThereIsNoAnswer) {
    // Without serve() nobody owns the name, and a bus that cannot be reached also yields no answer
    // rather than an error text.
    EXPECT_EQ(send({"file:///tmp/a.png"}), std::nullopt);
    const auto nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere");
    EXPECT_EQ(UploadRequest::send(nowhere, {"file:///tmp/a.png"}), std::nullopt);
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

} // namespace
} // namespace pellix::app
