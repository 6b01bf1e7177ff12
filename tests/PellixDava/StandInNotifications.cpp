/*
 * Stands in for org.freedesktop.Notifications on a test bus as a virtual object. It answers
 * GetCapabilities with the list it was given and GetServerInformation with fixed texts, records
 * Notify and CloseNotification calls for the test, and answers any other method with
 * UnknownMethod. invokeAction() emits ActionInvoked as if the user had clicked. The destructor
 * gives up the name and the object.
 */
#include "tests/PellixDava/StandInNotifications.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace pellix::testing {

namespace {

const QString name = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

StandInNotifications::StandInNotifications(const QDBusConnection& bus, QStringList capabilities)
    : bus_(bus), capabilities_(std::move(capabilities)) {
    // The object is registered before the name; if that fails, && skips taking the name, and
    // registered_ is false when either step fails.
    registered_ = bus_.registerVirtualObject(path, this) && bus_.registerService(name);
}

StandInNotifications::~StandInNotifications() {
    bus_.unregisterService(name);
    bus_.unregisterObject(path);
}

void StandInNotifications::invokeAction(uint id, const QString& action) {
    bus_.send(QDBusMessage::createSignal(path, name, QStringLiteral("ActionInvoked"))
              << id << action);
}

bool StandInNotifications::handleMessage(const QDBusMessage& message,
                                         const QDBusConnection& connection) {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    if (member == u"GetCapabilities") {
        connection.send(message.createReply(capabilities_));
    } else if (member == u"GetServerInformation") {
        connection.send(message.createReply({QStringLiteral("stand-in"), QStringLiteral("tests"),
                                             QStringLiteral("1"), QStringLiteral("1.2")}));
    } else if (member == u"Notify" && args.size() == 8) {
        Notification n{args[0].toString(),
                       args[1].toUInt(),
                       args[2].toString(),
                       args[3].toString(),
                       args[4].toString(),
                       args[5].toStringList(),
                       qdbus_cast<QVariantMap>(args[6].value<QDBusArgument>()),
                       args[7].toInt(),
                       0};
        // A replacement keeps the id it names and leaves the counter alone; a new notification
        // takes the next number, so the first gets 1 and the second 2.
        n.id = n.replacesId != 0 ? n.replacesId : ++lastId_;
        notifications_.push_back(n);
        connection.send(message.createReply(QVariant::fromValue(n.id)));
    } else if (member == u"CloseNotification" && args.size() == 1) {
        const uint id = args[0].toUInt();
        closed_.push_back(id);
        connection.send(message.createReply());
        // The reply goes out first and NotificationClosed follows for the same id, even for an id
        // never handed out.
        connection.send(QDBusMessage::createSignal(path, name, QStringLiteral("NotificationClosed"))
                        << id << 3u);
    } else {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    // Every message counts as handled, unknown ones included, since each of them has been given
    // its own reply.
    return true;
}

// Offers no introspection data; callers have to know the methods.
QString StandInNotifications::introspect(const QString&) const {
    return {};
}

} // namespace pellix::testing
