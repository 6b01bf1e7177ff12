/*
 * Tests PortalHotkey through Hotkey on a private session bus, with a StandInPortal served on a
 * second connection of the same process. The fixture's Hotkey uses a factory that builds a
 * PortalHotkey on the "app" connection. Presses reach `actions` only through the FakeMainQueue, so
 * a test must run that queue to see them. One test checks the session and binding the portal
 * receives, that only the bound session and shortcut id run the action, and that dropping the
 * hotkey closes the session. The other checks that without a portal the result is one log line and
 * nothing queued.
 */
#include "PellixDava/platform/portal/PortalHotkey.hpp"
#include "PellixDava/model/Hotkey.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/StandInPortal.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <QCoreApplication>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using testing::FakeLog;
using testing::FakeMainQueue;
using testing::LogLine;
using testing::PrivateBus;
using testing::processEventsUntil;
using testing::StandInPortal;

// The application's hot key on a private bus, where the test decides whether a portal runs.
class PortalHotkeyTest : public ::testing::Test {
  protected:
    // `bus` is a member, so it has already tried to start its daemon by the time SetUp checks
    // ok().
    void SetUp() override {
        if (!bus.ok()) {
            GTEST_SKIP() << "needs dbus-daemon";
        }
    }

    std::unique_ptr<Hotkey> make() {
        // The factory passes on the chord, press callback and log it receives from Hotkey; only
        // the bus connection comes from the fixture.
        return std::make_unique<Hotkey>(
            32, 768, [this] { ++actions; },
            HotkeyPorts{
                queue, log, [this](const Chord& chord, std::function<void()> pressed, Log& log) {
                    return std::make_unique<PortalHotkey>(app(), chord, std::move(pressed), log);
                }});
    }
    // Qt's connectToBus returns the existing connection when the name is already in use, so every
    // call shares one "app" connection.
    QDBusConnection app() { return bus.connect(QStringLiteral("app")); }
    // Once the portal answers a ping, everything it sent before has reached the application.
    void roundTrip() {
        // The ping travels over the same connection as the portal's earlier signals, and the bus
        // keeps the order of messages between two peers, so its reply arrives after them.
        const QDBusPendingCall ping = app().asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        ASSERT_TRUE(processEventsUntil([&] { return ping.isFinished(); }));
        // One more pass dispatches anything that arrived along with the reply.
        QCoreApplication::processEvents();
    }

    FakeMainQueue queue;
    FakeLog log;
    int actions = 0;
    PrivateBus bus;
};

TEST_F(PortalHotkeyTest, BindsTheShortcutInItsOwnSessionAndRunsTheActionForThatShortcutOnly) {
    StandInPortal portal(bus.connect(QStringLiteral("portal")));
    ASSERT_TRUE(portal.registered());
    auto hotkey = make();
    ASSERT_TRUE(processEventsUntil([&] { return !portal.bindings().empty(); }));
    // The portal records the application id that the hotkey registered under.
    EXPECT_EQ(portal.applications(), QStringList{"app.pellix.PellixDava"});
    ASSERT_EQ(portal.sessions().size(), 1);
    const QString session = portal.sessions().front();
    EXPECT_EQ(portal.bindings(),
              (std::vector<StandInPortal::Binding>{{session, QStringLiteral("upload-clipboard"),
                                                    QStringLiteral("Upload clipboard"),
                                                    QStringLiteral("LOGO+SHIFT+u"), QString()}}));

    struct Activation {
        QString session;
        QString id;
        int runs;
    };
    // Rows in order: the bound session and id, which runs the action once; another shortcut id;
    // and another session with the bound id. The last two run nothing.
    for (const Activation& row : {
             Activation{session, QStringLiteral("upload-clipboard"), 1},
             Activation{session, QStringLiteral("upload-files"), 0},
             Activation{session + QStringLiteral("_other"), QStringLiteral("upload-clipboard"), 0},
         }) {
        portal.activate(row.session, row.id);
        roundTrip();
        // The press must only be posted to the queue, never run while the bus is dispatching.
        EXPECT_EQ(actions, 0) << "ran inside the bus's dispatch";
        queue.runUntilIdle();
        EXPECT_EQ(actions, row.runs) << row.session.toStdString() << " " << row.id.toStdString();
        // The counter is reset so each row's count stands on its own.
        actions = 0;
    }
    EXPECT_TRUE(log.lines.empty());

    // Destroying the hotkey must close its portal session; the portal lists closed sessions.
    hotkey.reset();
    EXPECT_TRUE(processEventsUntil([&] { return portal.closed() == QStringList{session}; }));
}

TEST_F(PortalHotkeyTest, WithoutAPortalItIsOneLogLineAndNothingElse) {
    const auto hotkey = make();
    // The registration fails asynchronously, so the test waits for the log line rather than
    // checking right after make().
    ASSERT_TRUE(processEventsUntil([&] { return !log.lines.empty(); }));
    EXPECT_EQ(log.lines,
              (std::vector<LogLine>{{"hotkey", "Could not register the hot key Super+Shift+U: no "
                                               "desktop portal offers global shortcuts "
                                               "(org.freedesktop.DBus.Error.ServiceUnknown)."}}));
    // The failure posts nothing to the main queue.
    EXPECT_EQ(queue.pending(), 0u);
}

} // namespace
} // namespace pellix::app
