/*
 * Stands in for the desktop portal's GlobalShortcuts on a test bus. It is registered over the
 * whole tree under the portal path, so request and session paths need no objects of their own.
 * CreateSession and BindShortcuts answer in two steps: the call replies with a request path, then
 * a Response signal from that path carries code 0 and the results. Sessions, bindings, Registry
 * registrations and Close calls on known sessions are recorded for the test, and activate() emits
 * Activated as if a shortcut were pressed. Any other call gets UnknownMethod.
 */
#include "tests/PellixDava/StandInPortal.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

namespace pellix::testing {

namespace {

const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The portal's path for an object the caller asked for under `token`.
QString handle(const QDBusMessage& call, const QString& kind, const QString& token) {
    // mid(1) drops the leading colon of the caller's unique name and dots become underscores. For
    // example, ":1.42" with kind "request" and token "t1" gives ".../desktop/request/1_42/t1".
    return path + u'/' + kind + u'/' + call.service().mid(1).replace(u'.', u'_') + u'/' + token;
}

// An a{sv} argument arrives as a QDBusArgument and has to be converted into a map.
QVariantMap options(const QVariant& argument) {
    return qdbus_cast<QVariantMap>(argument.value<QDBusArgument>());
}

} // namespace

StandInPortal::StandInPortal(const QDBusConnection& bus) : bus_(bus) {
    // SubPath routes calls on every path below the portal path to this object, which Close on a
    // session path relies on.
    registered_ = bus_.registerVirtualObject(path, this, QDBusConnection::SubPath) &&
                  bus_.registerService(name);
}

StandInPortal::~StandInPortal() {
    bus_.unregisterService(name);
    // UnregisterTree also removes the paths below, matching the SubPath registration.
    bus_.unregisterObject(path, QDBusConnection::UnregisterTree);
}

void StandInPortal::activate(const QString& session, const QString& id) {
    // Activated carries the session path, the shortcut id, a fixed timestamp and an empty options
    // map.
    bus_.send(QDBusMessage::createSignal(path, shortcuts, QStringLiteral("Activated"))
              << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234)
              << QVariantMap());
}

void StandInPortal::respond(const QDBusMessage& call, const QDBusConnection& connection,
                            const QString& token, const QVariantMap& results) {
    const QString request = handle(call, QStringLiteral("request"), token);
    // The reply and the Response are sent together. A caller sees the Response only if it already
    // listens on the request path, which it can work out from its own token before calling.
    connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    connection.send(QDBusMessage::createSignal(request,
                                               QStringLiteral("org.freedesktop.portal.Request"),
                                               QStringLiteral("Response"))
                    << 0u << results);
}

bool StandInPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    // The session path comes from session_handle_token and the request path from handle_token; the
    // results give the session path back as session_handle.
    if (message.interface() == shortcuts && member == u"CreateSession" && args.size() == 1) {
        const QVariantMap given = options(args[0]);
        const QString session =
            handle(message, QStringLiteral("session"),
                   given.value(QStringLiteral("session_handle_token")).toString());
        sessions_ << session;
        respond(message, connection, given.value(QStringLiteral("handle_token")).toString(),
                {{QStringLiteral("session_handle"), session}});
    } else if (message.interface() == shortcuts && member == u"BindShortcuts" && args.size() == 4) {
        // Arguments: the session path, an array of (id, properties) structures, the parent window,
        // and options.
        const QString session = args[0].value<QDBusObjectPath>().path();
        const QDBusArgument list = args[1].value<QDBusArgument>();
        // The array and each structure are opened and closed in pairs; a mismatch would leave the
        // argument unreadable.
        list.beginArray();
        while (!list.atEnd()) {
            QString id;
            QVariantMap properties;
            list.beginStructure();
            list >> id >> properties;
            list.endStructure();
            // Every binding from one call gets the same parent window, args[2].
            bindings_.push_back({session, id,
                                 properties.value(QStringLiteral("description")).toString(),
                                 properties.value(QStringLiteral("preferred_trigger")).toString(),
                                 args[2].toString()});
        }
        list.endArray();
        respond(message, connection,
                options(args[3]).value(QStringLiteral("handle_token")).toString(), {});
    } else if (message.interface() == u"org.freedesktop.host.portal.Registry" &&
               member == u"Register" && args.size() == 2) {
        // Only the application id, args[0], is kept; the second argument is ignored.
        applications_ << args[0].toString();
        connection.send(message.createReply());
    } else if (member == u"Close" && sessions_.contains(message.path())) {
        closed_ << message.path();
        connection.send(message.createReply());
    } else {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
}

QString StandInPortal::introspect(const QString&) const {
    return {};
}

} // namespace pellix::testing
