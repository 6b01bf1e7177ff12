/*
 * Starts dbus-daemon with a config written into a temporary directory and reads the bus address
 * from the daemon's first output line. It records each name handed to connect() so the destructor
 * can disconnect those connections before terminating the daemon. When the program is missing, the
 * directory could not be made, or no line arrives, address_ stays empty and ok() is false.
 */
#include "tests/PellixDava/PrivateBus.hpp"

#include <QFile>
#include <QStandardPaths>

namespace pellix::testing {

PrivateBus::PrivateBus(const QString& servicesDirectory) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Returning here leaves address_ empty, which is what ok() reports.
    if (program.isEmpty() || !dir_.isValid()) {
        return;
    }
    // Nothing on this bus but what the test puts there.
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    // The daemon listens on a socket it creates in the temporary directory. The policy lets any
    // connection send to, own or eavesdrop on anything. A servicedir line is added only when a
    // directory was given, so otherwise no service can be auto-started.
    file.write(
        QStringLiteral(R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
%2  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(dir_.path(),
                 servicesDirectory.isEmpty()
                     ? QString()
                     : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(servicesDirectory))
            .toUtf8());
    file.close();

    // --nofork keeps the daemon the QProcess's own child so terminate() reaches it;
    // --print-address=1 writes the address to standard output.
    daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // Waits until a whole line is buffered or until 10 s pass with no new output. On timeout
    // readLine gives an empty string, so the bus reads as not ok.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // Connections are closed while the daemon still runs, before it is told to stop.
    for (const QString& name : connections_) {
        QDBusConnection::disconnectFromBus(name);
    }
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    // Every call records the name, repeats included.
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace pellix::testing
