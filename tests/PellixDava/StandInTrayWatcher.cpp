/*
 * Serves a StatusNotifierWatcher on a given D-Bus connection for tests. The constructor exports
 * this object's slots, signals and properties and claims the watcher's well-known name, and the
 * destructor gives both back. Items that call RegisterStatusNotifierItem are recorded as service
 * plus path. registerHost sets the host flag and announces it, as a panel coming up would.
 */
#include "StandInTrayWatcher.hpp"

#include <QDBusMessage>

namespace pellix::testing {

namespace {
const QString serviceName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString objectPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

StandInTrayWatcher::StandInTrayWatcher(QDBusConnection connection, bool hostRegistered)
    : connection_(std::move(connection)), hostRegistered_(hostRegistered) {
    // serving_ is true only if both the object and the name registered; the && skips claiming the
    // name when the object path could not be taken.
    serving_ = connection_.registerObject(objectPath, this,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllSignals |
                                              QDBusConnection::ExportAllProperties) &&
               connection_.registerService(serviceName);
}

StandInTrayWatcher::~StandInTrayWatcher() {
    connection_.unregisterService(serviceName);
    connection_.unregisterObject(objectPath);
}

void StandInTrayWatcher::registerHost() {
    hostRegistered_ = true;
    emit StatusNotifierHostRegistered();
}

void StandInTrayWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath) {
    // Items name either their bus name or, on the caller's connection, an object path.
    const QString sender = message().service();
    // A leading slash marks an object path, so the service comes from the caller's own bus name; a
    // plain name is taken as the service, with the default item path.
    const QString service = serviceOrPath.startsWith(QLatin1Char('/')) ? sender : serviceOrPath;
    const QString path = serviceOrPath.startsWith(QLatin1Char('/'))
                             ? serviceOrPath
                             : QStringLiteral("/StatusNotifierItem");
    items_.push_back(service + path);
    services_.push_back(service);
    emit StatusNotifierItemRegistered(service + path);
}

// The host's name is ignored; any call counts as a panel registering.
void StandInTrayWatcher::RegisterStatusNotifierHost(const QString&) {
    registerHost();
}

} // namespace pellix::testing
