// The real tray item in a process of its own (PellixTrayProbe) on a desktop of the test's own,
// seen by a panel: over D-Bus, where this test stands in for the panel's
// StatusNotifierWatcher and reads the item back, and in an X11 tray (trayer), clicked on.
#include "DBusMenuReader.hpp"
#include "MenuScenario.hpp"
#include "StandInTrayWatcher.hpp"

#include "PellixDava/model/NoUpdater.hpp"
#include "PellixDava/ui/MenuContent.hpp"
#include "PellixDava/ui/TrayPicture.hpp"
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/X11Desktop.hpp"

#include <QDBusConnection>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pellix::testing {
namespace {

using namespace std::chrono_literals;
using namespace MenuScenario;

class TrayOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!desktop.missing().isEmpty()) {
            GTEST_SKIP() << "not installed: " << desktop.missing().join(u' ').toStdString();
        }
        ASSERT_TRUE(desktop.ready());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("panel")); }

    // This process on the desktop's bus, as its panel.
    QDBusConnection panel() const {
        return QDBusConnection::connectToBus(
            desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("panel"));
    }

    std::unique_ptr<ChildProcess> startProbe() const {
        return std::make_unique<ChildProcess>(QStringLiteral(PELLIX_TRAY_PROBE), QStringList{},
                                              desktop.environment());
    }

    // Chooses "Quit Pellix Dava" as a panel does, and expects a clean end.
    static void quit(DBusMenuReader& reader, ChildProcess& probe) {
        reader.layout();
        EXPECT_TRUE(reader.click("Quit Pellix Dava  <Ctrl+Q>"));
        EXPECT_EQ(probe.finish(), 0);
    }

    X11Desktop desktop;
};

TEST_F(TrayOnTheDesktop, APanelReadsTheMenuOverDBusAsTheWidgetShowsItAndQuitEndsCleanly) {
    StandInTrayWatcher watcher(panel(), true);
    ASSERT_TRUE(watcher.serving());
    const auto probe = startProbe();
    ASSERT_TRUE(probe->line(QStringLiteral("shown"), 20s));
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.items().isEmpty(); }));

    DBusMenuReader reader(panel(), watcher.firstItemService());
    // The same model state, the same menu, shown as a widget in this process.
    ModelRig rig;
    storeThreeUploadsWithAKey(rig);
    const auto model = rig.makeModel();
    app::NoUpdater updater;
    app::MenuContent widget(*model, updater, rig.clock, [] {});
    const MenuOutline expected = joined({{uploadEntry, "---"}, threeSubmenus(true), ending(true)});
    EXPECT_EQ(outline(widget.menu()), expected);
    EXPECT_EQ(reader.layout(), expected);

    EXPECT_EQ(reader.toolTipTitle(), "Pellix Dava");
    // The mark as drawn for each size, whatever colour the probe's palette gave it.
    std::vector<int> sides;
    for (const QImage& icon : reader.icons()) {
        sides.push_back(icon.width());
        const QImage drawn = app::TrayPicture::square(icon.width(), 1, Qt::black);
        EXPECT_EQ(icon.convertToFormat(QImage::Format_Alpha8),
                  drawn.convertToFormat(QImage::Format_Alpha8))
            << icon.width();
    }
    for (const int side : {16, 22, 24, 32}) {
        EXPECT_NE(std::find(sides.begin(), sides.end(), side), sides.end()) << side;
    }

    quit(reader, *probe);
}

TEST_F(TrayOnTheDesktop, APanelThatComesUpLateStillGetsTheItem) {
    StandInTrayWatcher watcher(panel(), false);
    ASSERT_TRUE(watcher.serving());
    const auto probe = startProbe();
    ASSERT_TRUE(probe->line(QStringLiteral("waiting"), 20s));
    watcher.registerHost();
    ASSERT_TRUE(probe->line(QStringLiteral("shown"), 20s));
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.items().isEmpty(); }))
        << "the item went to an X11 tray, or nowhere";

    DBusMenuReader reader(panel(), watcher.firstItemService());
    quit(reader, *probe);
}

TEST_F(TrayOnTheDesktop, OnAnX11TrayALeftClickDropsTheMenuAndQuitEndsCleanly) {
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) {
        GTEST_SKIP() << "not installed: trayer";
    }
    const ChildProcess tray(trayer,
                            {"--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "24", "--transparent", "false"},
                            desktop.environment());
    const auto probe = startProbe();
    const auto docked = probe->line(QStringLiteral("docked "), 20s);
    ASSERT_TRUE(docked) << "the icon never sat in the tray";
    const QStringList at = docked->split(u' ');
    ASSERT_EQ(at.size(), 3);

    desktop.xdotool({"mousemove", at[1], at[2], "click", "1"});
    ASSERT_TRUE(probe->line(QStringLiteral("menu"))) << "a left click showed no menu";
    desktop.capture(QStringLiteral("tray-menu-x11"));
    // Up from no choice lands on the last entry, "Quit Pellix Dava".
    desktop.xdotool({"key", "Up", "Return"});
    EXPECT_EQ(probe->finish(), 0);
}

} // namespace
} // namespace pellix::testing
