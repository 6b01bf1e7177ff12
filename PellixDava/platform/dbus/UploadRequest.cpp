/*
 * Sends a --upload start's items to the Services object under the application's bus name and waits
 * for the answer. Errors meaning nobody owns the name and the bus could not start anyone become
 * nothing, so the caller can tell "no instance" apart from a refusal. Any other error returns its
 * message. A normal reply returns the text the Upload slot gave.
 */
#include "PellixDava/platform/dbus/UploadRequest.hpp"

#include "PellixDava/platform/dbus/Service.hpp"

#include <QDBusMessage>
#include <QStringList>

namespace pellix::app::UploadRequest {

namespace {

// ServiceUnknown and NameHasNoOwner mean the name has no owner; any Spawn.* error means the bus
// failed to start the program, such as when no service file names it.
bool nobodyThere(const QString& error) {
    return error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

} // namespace

std::optional<std::string> send(const QDBusConnection& connection, const FileUrls& urls) {
    if (!connection.isConnected()) {
        return std::nullopt;
    }
    QStringList uris;
    for (const std::string& url : urls) {
        uris.append(QString::fromStdString(url));
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(bundleIdentifier), QLatin1String(Service::objectPath),
        QLatin1String(Service::interfaceName), QStringLiteral("Upload"));
    message.setArguments({uris});
    // The bus starts the application when none runs (auto-start is on by default). Events
    // keep flowing while the answer is awaited.
    const QDBusMessage reply = connection.call(message, QDBus::BlockWithGui);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (nobodyThere(reply.errorName())) {
            return std::nullopt;
        }
        return reply.errorMessage().toStdString();
    }
    // value(0) gives an empty variant when the reply carries no arguments, so such a reply reads
    // as "", which means accepted.
    return reply.arguments().value(0).toString().toStdString();
}

} // namespace pellix::app::UploadRequest
