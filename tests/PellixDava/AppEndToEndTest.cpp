// The built application as a person runs it: on an X display with a session bus and a panel
// that shows tray items over D-Bus, against pellix-server on a free port.
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/DBusMenuReader.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/ServedPellix.hpp"
#include "tests/PellixDava/StandInTrayWatcher.hpp"
#include "tests/PellixDava/X11Desktop.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pellix::app {
namespace {

using pellix::testing::ChildProcess;
using pellix::testing::contentsOf;
using pellix::testing::DBusMenuReader;
using pellix::testing::processEventsUntil;
using pellix::testing::ServedPellix;
using pellix::testing::StandInTrayWatcher;
using pellix::testing::TempDir;
using pellix::testing::X11Desktop;

// The program paths are fixed at build time through these macros.
const QString app = QStringLiteral(PELLIX_APP_PROGRAM);
const QString server = QStringLiteral(PELLIX_SERVER_PROGRAM);

class AppEndToEnd : public ::testing::Test {
  protected:
    // One desktop serves the whole suite. The "panel" connection is dropped before the desktop and
    // its bus go away.
    static void SetUpTestSuite() { desktop_ = std::make_unique<X11Desktop>(); }
    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        desktop_.reset();
    }

    void SetUp() override {
        // A machine without the desktop tools or xclip skips these tests rather than failing them.
        if (!desktop_->missing().isEmpty()) {
            GTEST_SKIP() << "needs " << desktop_->missing().join(", ").toStdString();
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
            GTEST_SKIP() << "needs xclip";
        }
        ASSERT_TRUE(desktop_->ready());
        ASSERT_TRUE(QFileInfo(app).isExecutable()) << app.toStdString();
        ASSERT_TRUE(QFileInfo(server).isExecutable()) << server.toStdString();
        // Each test gets its own server, with its data under this test's temporary directory. An
        // empty host means the server never came up.
        service_ = std::make_unique<ServedPellix>(dir_ / "data");
        host_ = service_->host();
        ASSERT_FALSE(host_.isEmpty()) << "pellix-server did not start";
        // This connection plays the panel's side on the desktop's session bus.
        panel_ = QDBusConnection::connectToBus(
            desktop_->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("panel"));
        ASSERT_TRUE(panel_.isConnected());
    }

    // HOME and the XDG directories point into the temporary directory, so the application's
    // config, state and history land where the test can read them. PELLIX_HOST aims it at this
    // test's server.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = desktop_->environment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir_.path().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString((dir_ / "config").string()));
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           QString::fromStdString((dir_ / "state").string()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           QString::fromStdString((dir_ / "share").string()));
        environment.insert(QStringLiteral("PELLIX_HOST"), host_);
        return environment;
    }

    // Starts the application and waits until it is the running instance with its tray item.
    std::unique_ptr<ChildProcess> start(StandInTrayWatcher& watcher) {
        auto running = std::make_unique<ChildProcess>(app, QStringList{}, environment());
        // Startup counts as done only once the tray item has reached the watcher and the bus name
        // is owned.
        const bool up = processEventsUntil([&] {
            return !watcher.firstItemService().isEmpty() &&
                   panel_.interface()->isServiceRegistered(QStringLiteral("app.pellix.PellixDava"));
        });
        // EXPECT rather than ASSERT, because this function returns a value; the application's
        // stderr is shown when it fails.
        EXPECT_TRUE(up) << "no tray item and no bus name; stderr: "
                        << running->process().readAllStandardError().toStdString();
        return running;
    }

    QString clipboard() const {
        // xclip with -o prints the clipboard selection's current contents.
        return pellix::testing::output(
            QStringLiteral("xclip"),
            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")},
            desktop_->environment());
    }

    static std::unique_ptr<X11Desktop> desktop_;
    TempDir dir_;
    std::unique_ptr<ServedPellix> service_;
    QString host_;
    QDBusConnection panel_{QString()};
};

std::unique_ptr<X11Desktop> AppEndToEnd::desktop_;

TEST_F(AppEndToEnd, AFileOpenedByALaterStartIsUploadedAndQuitEndsWithStatusZero) {
    StandInTrayWatcher watcher(panel_, true);
    ASSERT_TRUE(watcher.serving());
    auto running = start(watcher);

    // A later start with a file argument hands the file to the running instance and should itself
    // exit with status 0.
    pellix::testing::writeRaw(dir_ / "files/notes for you.txt", "Pellix Dava end to end\n");
    ChildProcess later(app, {QString::fromStdString((dir_ / "files/notes for you.txt").string())},
                       environment());
    EXPECT_EQ(later.finish(), 0) << later.process().readAllStandardError().toStdString();

    const auto history = dir_ / "state/pellix/history.json";
    // The history file lives under XDG_STATE_HOME, which environment() set to dir_/state.
    ASSERT_TRUE(processEventsUntil([&] {
        return contentsOf(history).find("notes for you.txt") != std::string::npos;
    })) << "no history entry";
    // The link goes onto the clipboard just after the history is written.
    QString link;
    // The clipboard is polled until it holds a link under this server's f/ path.
    EXPECT_TRUE(processEventsUntil([&] {
        link = clipboard();
        return link.startsWith(host_ + QStringLiteral("f/"));
    })) << link.toStdString();
    // Either the encoded or the raw spelling of the spaces is accepted.
    EXPECT_TRUE(link.endsWith(QStringLiteral("/notes%20for%20you.txt")) ||
                link.endsWith(QStringLiteral("/notes for you.txt")))
        << link.toStdString();
    EXPECT_NE(contentsOf(history).find(link.toStdString()), std::string::npos);

    DBusMenuReader menu(panel_, watcher.firstItemService());
    const auto lines = menu.layout();
    // rfind from position 0 returning 0 is a starts-with test.
    const auto quit = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Quit Pellix Dava", 0) == 0;
    });
    ASSERT_NE(quit, lines.end()) << ::testing::PrintToString(lines);
    // Clicking Quit must end the first instance with status 0.
    ASSERT_TRUE(menu.click(*quit));
    EXPECT_EQ(running->finish(), 0);
}

TEST_F(AppEndToEnd, SuperShiftUUploadsTheFilesCopiedToTheClipboard) {
    StandInTrayWatcher watcher(panel_, true);
    auto running = start(watcher);

    const auto file = dir_ / "files/copied.txt";
    pellix::testing::writeRaw(file, "copied in a file manager, sent with the hot key\n");
    // The clipboard is given a text/uri-list with one file URL and a CRLF line end.
    pellix::testing::writeRaw(dir_ / "copied.uris", "file://" + file.string() + "\r\n");
    pellix::testing::output(QStringLiteral("xclip"),
                            {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                             QStringLiteral("-t"), QStringLiteral("text/uri-list"),
                             QStringLiteral("-i"),
                             QString::fromStdString((dir_ / "copied.uris").string())},
                            desktop_->environment());
    // The hot key is sent through xdotool on the test display.
    desktop_->xdotool({QStringLiteral("key"), QStringLiteral("super+shift+u")});

    EXPECT_TRUE(processEventsUntil([&] {
        return contentsOf(dir_ / "state/pellix/history.json").find("copied.txt") !=
               std::string::npos;
    })) << "no history entry";
    // Termination must end the process with status 0.
    running->process().terminate();
    EXPECT_EQ(running->finish(), 0);
}

TEST_F(AppEndToEnd, TerminationEndsWithStatusZero) {
    StandInTrayWatcher watcher(panel_, true);
    auto running = start(watcher);
    running->process().terminate();
    EXPECT_EQ(running->finish(), 0);
    // After exiting, the application must no longer own its bus name.
    EXPECT_FALSE(panel_.interface()->isServiceRegistered(QStringLiteral("app.pellix.PellixDava")));
}

} // namespace
} // namespace pellix::app
