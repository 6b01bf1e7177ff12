#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/HeadlessSway.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/StandInNotifications.hpp"
#include "tests/PellixDava/X11Desktop.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

// The helper program every test starts, with its path given by the PELLIX_APP_TEST_HELPER
// definition.
const QString helper = QStringLiteral(PELLIX_APP_TEST_HELPER);

TEST(ToastOnX11, NeverTakesTheFocusFromTheFocusedWindowNotEvenWhenClicked) {
    X11Desktop desktop;
    if (!desktop.missing().isEmpty()) {
        GTEST_SKIP() << "not installed: " << desktop.missing().join(u' ').toStdString();
    }
    ASSERT_TRUE(desktop.ready());

    // Another application's window, focused, lying under the toast's corner.
    ChildProcess other(helper, {QStringLiteral("holder")}, desktop.environment());
    const auto window = other.line(QStringLiteral("window "));
    ASSERT_TRUE(window);
    // The announced line reads "window ID", so its second space-separated word is the id that
    // xdotool needs.
    const QString focused = window->section(u' ', 1);
    // Moved to 760,0 and sized 520 by 300, the window spans x 760 to 1280 and y 0 to 300, so the
    // click point computed below falls over it.
    desktop.xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), focused,
                     QStringLiteral("760"), QStringLiteral("0")});
    desktop.xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), focused,
                     QStringLiteral("520"), QStringLiteral("300")});
    desktop.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), focused});
    ASSERT_EQ(desktop.xdotool({QStringLiteral("getactivewindow")}), focused);
    // Checks both the active window and the keyboard focus, once after the toast appears and again
    // after it has been clicked and hidden.
    const auto focusStays = [&] {
        EXPECT_EQ(desktop.xdotool({QStringLiteral("getactivewindow")}), focused);
        EXPECT_EQ(desktop.xdotool({QStringLiteral("getwindowfocus")}), focused);
    };

    ChildProcess app(helper, {QStringLiteral("x11-toast")}, desktop.environment());
    const auto shown = app.line(QStringLiteral("shown "));
    ASSERT_TRUE(shown);
    const QStringList frame = shown->split(u' '); // shown WINDOW X Y WIDTH HEIGHT
    ASSERT_EQ(frame.size(), 6);
    const int x = frame[2].toInt();
    const int y = frame[3].toInt();
    // A right edge at 1268 with a width of 340 puts x at 928, and the top is at 12. The click
    // below lands at 1128,32, inside both the toast and the holder window beneath it.
    EXPECT_EQ(x + frame[4].toInt(), 1280 - 12);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(frame[4].toInt(), 340);
    focusStays();
    desktop.capture(QStringLiteral("toast-x11"));

    // --sync waits for the pointer to arrive before "click 1" presses the left button.
    desktop.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(x + 200), QString::number(y + 20), QStringLiteral("click"),
                     QStringLiteral("1")});
    // A failure stays 9 s by itself: gone within 3 s, the click hid it.
    EXPECT_TRUE(app.line(QStringLiteral("hidden"), std::chrono::seconds(3)));
    EXPECT_EQ(app.finish(), 0);
    focusStays();
}

TEST(ToastOnWayland, ReachTheDesktopsNotificationService) {
    HeadlessSway compositor;
    PrivateBus bus;
    if (!compositor.missing().isEmpty() || !bus.ok()) {
        GTEST_SKIP() << "not installed: "
                     << (compositor.missing() + QStringList{bus.ok() ? "" : "dbus-daemon"})
                            .join(u' ')
                            .toStdString();
    }
    ASSERT_TRUE(compositor.ready());
    StandInNotifications service(bus.connect(QStringLiteral("notifications")),
                                 {QStringLiteral("body"), QStringLiteral("actions")});
    ASSERT_TRUE(service.registered());

    QProcessEnvironment environment = compositor.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ChildProcess app(helper, {QStringLiteral("notify")}, environment);
    // Confirms that the compositor's environment put the helper on Qt's Wayland platform before
    // its notifications are checked.
    EXPECT_EQ(app.line(QStringLiteral("platform ")), QStringLiteral("platform wayland"));
    // Two notifications are expected, a failure then a success. The second replaces the first,
    // with the same urgency and expiry values the DesktopNotifications tests expect.
    ASSERT_TRUE(processEventsUntil([&] { return service.notifications().size() == 2; }));
    EXPECT_EQ(app.finish(), 0);

    const auto& first = service.notifications()[0];
    const auto& second = service.notifications()[1];
    EXPECT_EQ(first.summary, u"Not uploaded");
    EXPECT_EQ(first.body, u"big.mov is too large.");
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(first.expireTimeout, 9000);
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(second.summary, u"Link copied.");
    EXPECT_EQ(second.body, u"a.png");
    EXPECT_EQ(second.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(second.expireTimeout, 4000);
    EXPECT_EQ(second.replacesId, first.id);
}

// Qt uses the token for the first window it activates; the settings window must be that one.
TEST(SettingsOnWayland, IsActivatedWithTheTokenTheDesktopHandedOver) {
    HeadlessSway compositor;
    if (!compositor.missing().isEmpty()) {
        GTEST_SKIP() << "not installed: " << compositor.missing().join(u' ').toStdString();
    }
    ASSERT_TRUE(compositor.ready());
    QProcessEnvironment environment = compositor.environment();
    // Set the way a launcher would hand over an activation token.
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("from-the-launcher"));

    ChildProcess app(helper, {QStringLiteral("settings")}, environment);
    // The token is still set before the settings window is shown and gone afterwards, so showing
    // that window consumed it. "shown 380x" matches a width of 380 at any height.
    EXPECT_EQ(app.line(QStringLiteral("token before")),
              QStringLiteral("token before showing: from-the-launcher"));
    EXPECT_EQ(app.line(QStringLiteral("token after")),
              QStringLiteral("token after showing: (none)"));
    EXPECT_TRUE(app.line(QStringLiteral("shown 380x")));
    EXPECT_EQ(app.finish(), 0);
}

} // namespace
} // namespace pellix::testing
