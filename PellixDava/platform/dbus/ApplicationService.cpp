/*
 * Implements the org.freedesktop.Application object. claim() exports the object first and only
 * then asks the bus for the application's name, reporting owned, taken or failed. The exported
 * slots do no work themselves. Open and the clipboard action post tasks to the main queue, and
 * those tasks later hand the items to Notifications. The settings action posts the stored
 * showSettings callback along with the desktop's activation token. An unknown action gets an
 * InvalidArgs error, but only when the call came over the bus.
 */
#include "PellixDava/platform/dbus/ApplicationService.hpp"

#include "PellixDava/model/Identity.hpp"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace pellix::app {

namespace {

// "activation-token" is tried before "desktop-startup-id", and the first key with a non-empty
// value wins; with neither key present the result is empty text.
std::string activationToken(const QVariantMap& platformData) {
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        if (const QString token = platformData.value(QLatin1String(key)).toString();
            !token.isEmpty()) {
            return token.toStdString();
        }
    }
    return {};
}

} // namespace

ApplicationService::ApplicationService(
    MainQueue& queue, Notifications& notifications,
    std::function<void(const std::string& activationToken)> showSettings)
    : queue_(queue), notifications_(notifications), showSettings_(std::move(showSettings)) {}

ApplicationService::Claim ApplicationService::claim(QDBusConnection connection) {
    if (!connection.isConnected() ||
        !connection.registerObject(QLatin1String(objectPath), this,
                                   QDBusConnection::ExportScriptableSlots)) {
        return Claim::failed;
    }
    // DontQueueService means the bus does not wait for a name that is already owned, so the reply
    // says at once whether this process got it.
    const auto reply = connection.interface()->registerService(
        QLatin1String(bundleIdentifier), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        // The object is unexported again whenever the name was not won, so no process that lacks
        // the name answers under this path.
        connection.unregisterObject(QLatin1String(objectPath));
        return Claim::failed;
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(QLatin1String(objectPath));
        return Claim::taken;
    }
    return Claim::owned;
}

// A tray application has no window to raise; starting it again changes nothing.
void ApplicationService::Activate(const QVariantMap&) {}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&) {
    FileUrls urls;
    urls.reserve(static_cast<std::size_t>(uris.size()));
    for (const QString& uri : uris) {
        urls.push_back(uri.toStdString());
    }
    // The list is moved into the task, so it lives until the queued task runs; notifications_ is
    // captured by reference and must outlive every pending task on the queue.
    queue_.post([&notifications = notifications_, urls = std::move(urls)] {
        notifications.post(uploadFiles, urls);
    });
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap& platformData) {
    if (name == QLatin1String("upload-clipboard")) {
        queue_.post([&notifications = notifications_] { notifications.post(uploadClipboard); });
    } else if (name == QLatin1String("settings")) {
        // The token is read now, while platformData still exists, and a copy of the callback goes
        // into the task.
        queue_.post([show = showSettings_, token = activationToken(platformData)] { show(token); });
    } else if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("No action named \"%1\".").arg(name));
    }
}

} // namespace pellix::app
