// The built application started where something it wants is missing.
#include "PellixDava/platform/journal/SystemLog.hpp"
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellix::app {
namespace {

using pellix::testing::ChildProcess;
using pellix::testing::processEventsUntil;
using pellix::testing::TempDir;

// Offscreen, with its own home and no session bus.
QProcessEnvironment alone(const TempDir& home) {
    // The application is offscreen, with its home in the temporary directory. The XDG overrides
    // are removed, so its directories follow HOME. The session bus address leads nowhere, and the
    // host is a loopback address.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("PELLIX_HOST"), QStringLiteral("http://127.0.0.1:9/"));
    return environment;
}

TEST(AppStart, WithoutASessionBusItRunsAloneAndStillEndsCleanly) {
    TempDir home;
    ChildProcess running(QStringLiteral(PELLIX_APP_PROGRAM), {}, alone(home));
    QString errors;
    // Where there is a journal the log goes there instead of to standard error.
    if (!std::filesystem::exists(SystemLog::journalSocket)) {
        ASSERT_TRUE(processEventsUntil([&] {
            // Each read drains what is buffered, so the output is gathered across polls before it
            // is searched.
            errors += QString::fromUtf8(running.process().readAllStandardError());
            return errors.contains(QStringLiteral("No session bus: running alone"));
        })) << errors.toStdString();
    }
    running.process().terminate();
    EXPECT_EQ(running.finish(), 0);
}

TEST(AppStart, AnInvalidServiceAddressIsAClearErrorWithStatusOne) {
    TempDir home;
    auto environment = alone(home);
    // A scheme other than http or https must stop startup with status 1 and this exact line.
    environment.insert(QStringLiteral("PELLIX_HOST"), QStringLiteral("ftp://files.example/"));
    ChildProcess start(QStringLiteral(PELLIX_APP_PROGRAM), {}, environment);
    EXPECT_EQ(start.finish(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(start.process().readAllStandardError())
            .contains(QStringLiteral(
                "PellixDava: PELLIX_HOST is not an http or https URL: ftp://files.example/\n")));
}

TEST(AppStart, HelpAndUnknownOptions) {
    TempDir home;
    // --help must exit 0 and print usage to standard output.
    ChildProcess help(QStringLiteral(PELLIX_APP_PROGRAM), {QStringLiteral("--help")}, alone(home));
    EXPECT_EQ(help.finish(), 0);
    EXPECT_TRUE(help.process().readAllStandardOutput().startsWith("usage: PellixDava [FILE...]\n"));
    // Help is there on a machine with no display at all, where Qt would abort.
    auto noDisplay = alone(home);
    // With every display variable removed, --help must still work.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        noDisplay.remove(QLatin1String(name));
    }
    ChildProcess bareHelp(QStringLiteral(PELLIX_APP_PROGRAM), {QStringLiteral("--help")},
                          noDisplay);
    EXPECT_EQ(bareHelp.finish(), 0);
    EXPECT_TRUE(
        bareHelp.process().readAllStandardOutput().startsWith("usage: PellixDava [FILE...]\n"));
    // An unknown option exits with status 2 and reports both the option and the usage line on
    // stderr.
    ChildProcess unknown(QStringLiteral(PELLIX_APP_PROGRAM), {QStringLiteral("--uplaod")},
                         alone(home));
    EXPECT_EQ(unknown.finish(), 2);
    // Qt may have warned about the environment first.
    EXPECT_TRUE(unknown.process().readAllStandardError().contains(
        "PellixDava: unknown option --uplaod\nusage: PellixDava [FILE...]\n"));
}

TEST(AppStart, AnUploadOfNothingWithoutASessionBusIsAnErrorWithStatusOne) {
    TempDir home;
    // --upload with no files and no session bus must fail with status 1.
    ChildProcess upload(QStringLiteral(PELLIX_APP_PROGRAM), {QStringLiteral("--upload")},
                        alone(home));
    EXPECT_EQ(upload.finish(), 1);
    EXPECT_TRUE(
        upload.process().readAllStandardError().contains("PellixDava: Nothing to upload.\n"));
}

} // namespace
} // namespace pellix::app
