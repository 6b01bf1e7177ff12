// Which desktop backend holds the hot key follows the platform Qt runs on. Under X11 it is the
// grab (see X11HotkeyTest); these are the others.
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/HeadlessSway.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/StandInPortal.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

const QString helper = QStringLiteral(PELLIX_APP_TEST_HELPER);

TEST(PlatformHotkey, OnWaylandTheDesktopPortalHoldsIt) {
    HeadlessSway compositor;
    PrivateBus bus;
    QStringList missing = compositor.missing();
    if (!bus.ok()) {
        missing << QStringLiteral("dbus-daemon");
    }
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "not installed: " << missing.join(u' ').toStdString();
    }
    ASSERT_TRUE(compositor.ready());
    StandInPortal portal(bus.connect(QStringLiteral("portal")));
    ASSERT_TRUE(portal.registered());

    QProcessEnvironment environment = compositor.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ChildProcess app(helper, {QStringLiteral("hotkey")}, environment);
    ASSERT_EQ(app.linesUntil(QStringLiteral("ready")), QStringList{});
    // Super+Shift+U asks first, then the helper's marker.
    ASSERT_TRUE(processEventsUntil([&] { return portal.bindings().size() == 2; }));
    EXPECT_EQ(portal.bindings()[0].preferredTrigger, u"LOGO+SHIFT+u");

    portal.activate(portal.sessions()[0], QStringLiteral("upload-clipboard"));
    portal.activate(portal.sessions()[1], QStringLiteral("upload-clipboard"));
    EXPECT_EQ(app.linesUntil(QStringLiteral("marker")), QStringList{"action 1"});
    EXPECT_EQ(app.finish(), 0);
}

TEST(PlatformHotkey, ElsewhereThereIsNoneAndTheLogSaysSoOnce) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ChildProcess app(helper, {QStringLiteral("hotkey")}, environment);
    const QString none = QStringLiteral("log hotkey: No global hot key on the platform offscreen.");
    // Once for the hot key, once for the helper's marker.
    EXPECT_EQ(app.linesUntil(QStringLiteral("ready")), (QStringList{none, none}));
    EXPECT_EQ(app.finish(), 0);
}

} // namespace
} // namespace pellix::testing
