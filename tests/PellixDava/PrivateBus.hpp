#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace pellix::testing {

// A session bus of the test's own: a dbus-daemon that knows no services but those whose files
// are in `servicesDirectory`, when one is given; stopped with the object. Check ok() first
// (it is false when dbus-daemon is not installed).
class PrivateBus {
  public:
    explicit PrivateBus(const QString& servicesDirectory = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    // For DBUS_SESSION_BUS_ADDRESS of a child process.
    const QString& address() const { return address_; }
    // A new connection of this process to the bus, closed with the bus.
    QDBusConnection connect(const QString& name);

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace pellix::testing
