// Which desktop backend holds the hot key follows the platform Qt runs on. Under X11 it is the
// grab (see X11HotkeyTest); these are the others.
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/HeadlessSway.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/StandInPortal.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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
    // Super+Shift+U and the helper's marker, each in a session of its own, in whichever order
    // their answers came.
    ASSERT_TRUE(processEventsUntil([&] { return portal.bindings().size() == 2; }));
    const auto bound = [&](const QString& trigger) {
        const auto& bindings = portal.bindings();
        const auto it = std::find_if(bindings.begin(), bindings.end(), [&](const auto& binding) {
            return binding.preferredTrigger == trigger;
        });
        return it == bindings.end() ? QString() : it->session;
    };
    const QString upload = bound(QStringLiteral("LOGO+SHIFT+u"));
    const QString marker = bound(QStringLiteral("LOGO+SHIFT+y"));
    ASSERT_FALSE(upload.isEmpty());
    ASSERT_FALSE(marker.isEmpty());

    portal.activate(upload, QStringLiteral("upload-clipboard"));
    portal.activate(marker, QStringLiteral("upload-clipboard"));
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
