// A file manager's upload when the application is not running: the built program with
// --upload on a private session bus, against pellix-server on a free port. Where the bus has
// the application's service file it starts the application for the call; where it has none
// the start becomes the application itself.
#include "PellixDava/model/Identity.hpp"
#include "PellixDava/platform/desktop/FileManagerEntries.hpp"
#include "PellixDava/platform/desktop/UserEntries.hpp"
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EntriesCheck.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/PrivateBus.hpp"
#include "tests/PellixDava/ServedPellix.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace pellix::app {
namespace {

using pellix::testing::ChildProcess;
using pellix::testing::contentsOf;
using pellix::testing::PrivateBus;
using pellix::testing::processEventsUntil;
using pellix::testing::ServedPellix;
using pellix::testing::TempDir;
using pellix::testing::writeRaw;

const QString app = QStringLiteral(PELLIX_APP_PROGRAM);
// The name the application owns on the bus. instance() asks the daemon who owns it, and the end of
// the test waits for it to be released.
const QString busName = QLatin1String(bundleIdentifier);

// The parameter is true when the private bus is given a services directory holding the
// application's service file, and false when it has none. The bus_ initializer reads it to choose.
class UploadActivation : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!bus_->ok()) {
            GTEST_SKIP() << "needs dbus-daemon";
        }
        // host_ must be set before environment() is first called, because environment() puts it
        // into PELLIX_HOST.
        host_ = service_.host();
        ASSERT_FALSE(host_.isEmpty()) << "pellix-server did not start";
        // A connection of the test's own to the private bus. It is used to update the activation
        // environment and to query name owners.
        watcher_ = bus_->connect(QStringLiteral("watcher"));
        ASSERT_TRUE(watcher_.isConnected());
        // What the bus gives the programs it starts.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        // UpdateActivationEnvironment makes the daemon pass these variables to programs it starts.
        // A bus-started instance then uses the same temporary HOME, XDG folders and host as the
        // upload. Without it, that instance would write its history elsewhere, and uploaded()
        // would not find it.
        QMap<QString, QString> variables;
        for (const QString& name : environment().keys()) {
            variables.insert(name, environment().value(name));
        }
        QDBusMessage update = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        update << QVariant::fromValue(variables);
        // A daemon that refuses the update fails the setup.
        ASSERT_NE(watcher_.call(update).type(), QDBusMessage::ErrorMessage);
    }

    void TearDown() override {
        // The copy held in watcher_ is dropped before the named connection is closed. The bus is
        // reset only after that.
        watcher_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        bus_.reset();
    }

    // The environment is built from scratch, not from the system's. HOME and each XDG folder sit
    // under dir_, so XDG_STATE_HOME is dir_/state and the history lands at
    // dir_/state/pellix/history.json, where uploaded() reads it.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir_.path().string()));
        for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                               {"XDG_STATE_HOME", "state"},
                                               {"XDG_DATA_HOME", "data"},
                                               {"XDG_RUNTIME_DIR", "runtime"}}) {
            environment.insert(QLatin1String(variable),
                               QString::fromStdString((dir_ / folder).string()));
        }
        environment.insert(QStringLiteral("PELLIX_HOST"), host_);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        return environment;
    }

    // The process that owns the application's name on the bus.
    pid_t instance() const {
        // The daemon reports the process id of the name's owner. An invalid reply, as when nobody
        // owns the name, gives 0.
        const auto reply = watcher_.interface()->servicePid(busName);
        return reply.isValid() ? static_cast<pid_t>(reply.value()) : 0;
    }

    bool uploaded(const std::string& name) const {
        // This keeps the event loop running for up to 20 seconds, until the history file contains
        // the given file name.
        return processEventsUntil(
            [&] {
                return contentsOf(dir_ / "state/pellix/history.json").find(name) !=
                       std::string::npos;
            },
            std::chrono::seconds(20));
    }

    // Members are initialized in declaration order, so dir_ comes first. services_, bus_ and
    // service_ all derive their paths from it.
    TempDir dir_;
    // The application's service file, where a case has one.
    const std::filesystem::path services_ = dir_ / "services";
    // Only the activatable case gives the bus a services directory. The other gets an empty path.
    std::unique_ptr<PrivateBus> bus_ = std::make_unique<PrivateBus>(
        GetParam() ? QString::fromStdString(services_.string()) : QString());
    ServedPellix service_{dir_ / "served"};
    QString host_;
    // This starts as an unconnected connection; SetUp replaces it.
    QDBusConnection watcher_{QString()};
};

TEST_P(UploadActivation, WithNoInstanceRunningTheUploadStillHappens) {
    const bool activatable = GetParam();
    const auto files = UserEntries::files();
    // Among the application's user entries, the test takes the one under dbus-1/services. The test
    // requires that one exists.
    const auto busFile = std::find_if(files.begin(), files.end(), [](const EntryFile& file) {
        return file.relative.parent_path() == "dbus-1/services";
    });
    ASSERT_NE(busFile, files.end());
    writeRaw(services_ / busFile->relative.filename(),
             activatable ? FileManagerEntries::contents(*busFile, PELLIX_APP_PROGRAM) : "");
    // The non-activatable case wrote an empty file and now removes the whole directory, so the bus
    // finds no service file.
    if (!activatable) {
        std::filesystem::remove_all(services_);
    }
    writeRaw(dir_ / "files/from the file manager.txt", "Pellix Dava through the bus\n");

    ChildProcess upload(
        app,
        {QStringLiteral("--upload"),
         QString::fromStdString((dir_ / "files/from the file manager.txt").string())},
        environment());
    // When the bus starts the application, the upload process only hands the file over and ends
    // with 0. Otherwise it is the instance itself and keeps running until the SIGTERM below.
    if (activatable) {
        EXPECT_EQ(upload.finish(), 0) << upload.process().readAllStandardError().toStdString();
    }
    EXPECT_TRUE(uploaded("from the file manager.txt"))
        << upload.process().readAllStandardError().toStdString();

    const pid_t running = instance();
    ASSERT_NE(running, 0) << "an instance owns the name";
    // The owner's pid equals the upload's pid only when no service file existed, that is, when the
    // upload became the instance.
    EXPECT_EQ(running == upload.process().processId(), !activatable)
        << "started by the bus, or this start itself";
    // The copy that was started is a build copy: it put its entries into the home.
    ASSERT_TRUE(processEventsUntil([&] {
        // The running copy writes its own entries into XDG_DATA_HOME, which is dir_/data. The wait
        // is for its bus service file there.
        return std::filesystem::exists(dir_ / "data/dbus-1/services/app.pellix.PellixDava.service");
    }));
    pellix::testing::expectEntriesStart(dir_ / "data", PELLIX_APP_PROGRAM);

    ::kill(running, SIGTERM);
    EXPECT_TRUE(
        processEventsUntil([&] { return !watcher_.interface()->isServiceRegistered(busName); }));
    // Here the upload process was the instance, so it should now exit with 0 after the SIGTERM.
    if (!activatable) {
        EXPECT_EQ(upload.finish(), 0);
    }
}

// Each case is named by its parameter: true gives StartedByTheBus and false gives
// BecomesTheInstance, with no prefix.
INSTANTIATE_TEST_SUITE_P(, UploadActivation, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "StartedByTheBus" : "BecomesTheInstance";
                         });

} // namespace
} // namespace pellix::app
