/*
 * Tests app::DesktopNotifications against a StandInNotifications service on a private D-Bus
 * daemon. The fixture connects the application under one name and starts each service on a
 * connection of its own. Bus calls arrive asynchronously, so each test pumps the Qt event loop
 * with processEventsUntil until the service has recorded what was sent. The checks cover the
 * Notify arguments for failures and successes, replacement of earlier toasts, dismissal on the
 * default action, body escaping by capability, and the log when no service is running.
 */
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/StandInNotifications.hpp"
#include "tests/support/app/FakeLog.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace pellix::testing {
namespace {

using Lines = std::vector<LogLine>;

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a dbus-daemon the PrivateBus is not ok, and every test here is skipped rather
        // than failed.
        if (!bus.ok()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    // The service, as the desktop would run it, on a connection of its own.
    std::unique_ptr<StandInNotifications>
    startService(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")}) {
        // `services` counts up, giving service1, service2 and so on, so each service started in
        // one test gets a distinct connection name.
        auto service = std::make_unique<StandInNotifications>(
            bus.connect(QStringLiteral("service") + QString::number(++services)),
            std::move(capabilities));
        EXPECT_TRUE(service->registered());
        return service;
    }

    PrivateBus bus;
    FakeLog log;
    int services = 0;
    // Declared after bus and log because members are built in declaration order, and this one
    // needs both.
    app::DesktopNotifications toasts{log, bus.connect(QStringLiteral("application"))};
};

TEST_F(DesktopNotificationsTest, EachToastGoesToTheServiceAndReplacesTheOneBefore) {
    const auto service = startService();
    // Waits until the latest recorded notification has the given summary, so the test can wait for
    // a later post without counting the earlier ones.
    const auto sent = [&](const char16_t* summary) {
        return processEventsUntil([&] {
            return !service->notifications().empty() &&
                   service->notifications().back().summary == summary;
        });
    };
    // The second is posted before the service has seen the first.
    toasts.post("Not uploaded", "big.mov is too large.", true);
    // Posted before the service has answered the first post, yet the loop below still expects it
    // to carry the first toast's id in replacesId.
    toasts.post("Link copied.", "a.png", false);
    ASSERT_TRUE(sent(u"Link copied."));
    toasts.post("Deleted.", "", false);
    ASSERT_TRUE(sent(u"Deleted."));

    const auto& all = service->notifications();
    const auto& first = all.front();
    EXPECT_EQ(first.appName, u"Pellix Dava");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.appIcon, u"app.pellix.PellixDava");
    EXPECT_EQ(first.summary, u"Not uploaded");
    EXPECT_EQ(first.body, u"big.mov is too large.");
    // The failure offers the "default" action with an empty label. Its urgency hint is sent as a
    // byte (UChar): 2 for this failure against 1 for the successes, with a 9000 ms expiry against
    // 4000.
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar);
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
              u"app.pellix.PellixDava");
    EXPECT_EQ(first.expireTimeout, 9000);
    // Starting at 1 skips the first toast. Every later toast names the first toast's id, including
    // the third.
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].replacesId, first.id) << i;
        EXPECT_EQ(all[i].hints.value(QStringLiteral("urgency")).toInt(), 1);
        EXPECT_EQ(all[i].expireTimeout, 4000);
    }
    EXPECT_EQ(all.size(), 3u);
    // One log line per post, in posting order, naming failure or success.
    EXPECT_EQ(log.lines, (Lines{{"notify", "showing a failure"},
                                {"notify", "showing a success"},
                                {"notify", "showing a success"}}));
}

TEST_F(DesktopNotificationsTest, ClickingTheToastDismissesIt) {
    const auto service = startService();
    toasts.post("Link copied.", "a.png", false);
    ASSERT_TRUE(processEventsUntil([&] { return service->notifications().size() == 1; }));
    const uint id = service->notifications()[0].id;

    // Only the third call matches both the id and the "default" action. closed() holding just that
    // id shows the other two calls were ignored.
    service->invokeAction(id + 1, QStringLiteral("default")); // someone else's
    service->invokeAction(id, QStringLiteral("other"));
    service->invokeAction(id, QStringLiteral("default"));
    ASSERT_TRUE(processEventsUntil([&] { return !service->closed().empty(); }));
    EXPECT_EQ(service->closed(), std::vector<uint>{id});
}

TEST_F(DesktopNotificationsTest, TheBodyIsEscapedOnlyForServicesThatReadMarkup) {
    struct Case {
        QStringList capabilities;
        QString body;
    };
    // A service listing body-markup gets &, < and > as entities; a service offering only body gets
    // the text unchanged.
    const Case cases[] = {
        {{QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("Tom &amp; Jerry &lt;1&gt;.png")},
        {{QStringLiteral("body")}, QStringLiteral("Tom & Jerry <1>.png")},
    };
    for (const Case& c : cases) {
        const auto service = startService(c.capabilities);
        // A fresh DesktopNotifications per case, on a connection named after the case's body so
        // the two cases use different names; the fixture's toasts is not used here.
        app::DesktopNotifications fresh(log, bus.connect(QStringLiteral("app") + c.body));
        fresh.post("Link copied.", "Tom & Jerry <1>.png", false);
        ASSERT_TRUE(processEventsUntil([&] { return !service->notifications().empty(); }));
        EXPECT_EQ(service->notifications()[0].body, c.body);
    }
}

TEST_F(DesktopNotificationsTest, WithoutAServiceTheToastIsLoggedAndDroppedWithoutWaiting) {
    // No service is registered yet. post writes the "showing" line at once, and "toast dropped"
    // appears only once the event loop runs, which shows that post returns without waiting on the
    // bus.
    toasts.post("Link copied.", "a.png", false);
    EXPECT_EQ(log.lines, (Lines{{"notify", "showing a success"}}));
    ASSERT_TRUE(processEventsUntil([&] { return log.lines.size() == 2; }));
    EXPECT_EQ(log.lines[1].category, "notify");
    EXPECT_TRUE(log.lines[1].message.starts_with("toast dropped: ")) << log.lines[1];

    // A service that starts later gets the next toast.
    const auto service = startService();
    // The same instance that dropped a toast reaches a service started afterwards.
    toasts.post("Deleted.", "", false);
    ASSERT_TRUE(processEventsUntil([&] { return service->notifications().size() == 1; }));
}

} // namespace
} // namespace pellix::testing
