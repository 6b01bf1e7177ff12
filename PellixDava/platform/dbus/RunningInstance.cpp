/*
 * Forwards a later start's request to the instance that owns the application's name, through the
 * interface ApplicationService exports. Each call appends a platform-data dictionary, built from
 * this process's environment, as its last argument. It then waits for the reply: an error reply
 * yields its message, and any other reply yields nothing.
 */
#include "PellixDava/platform/dbus/RunningInstance.hpp"

#include "PellixDava/platform/dbus/ApplicationService.hpp"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace pellix::app::RunningInstance {

namespace {

// XDG_ACTIVATION_TOKEN maps to "activation-token" and DESKTOP_STARTUP_ID to "desktop-startup-id";
// an unset or empty variable adds no key, so the dictionary may be empty.
QVariantMap platformData() {
    QVariantMap data;
    for (const auto& [variable, key] : {std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"},
                                        std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"}}) {
        if (const QString value = qEnvironmentVariable(variable); !value.isEmpty()) {
            data.insert(QLatin1String(key), value);
        }
    }
    return data;
}

std::optional<std::string> call(QDBusConnection& connection, const char* method,
                                QVariantList arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(bundleIdentifier), QLatin1String(ApplicationService::objectPath),
        QLatin1String(ApplicationService::interfaceName), QLatin1String(method));
    // The dictionary always goes last, matching the platformData parameter that each slot takes
    // last.
    arguments.append(platformData());
    message.setArguments(arguments);
    // Events keep flowing while the answer is awaited.
    const QDBusMessage reply = connection.call(message, QDBus::BlockWithGui);
    // A reply of any other type, including a plain method return, counts as taken.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return reply.errorMessage().toStdString();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> activate(QDBusConnection connection) {
    return call(connection, "Activate", {});
}

std::optional<std::string> open(QDBusConnection connection, const FileUrls& urls) {
    QStringList uris;
    for (const std::string& url : urls) {
        uris.append(QString::fromStdString(url));
    }
    return call(connection, "Open", {uris});
}

std::optional<std::string> activateAction(QDBusConnection connection, const std::string& name) {
    // The empty parameter list is wrapped as a single variant, so it travels as one argument
    // between the name and the platform data.
    return call(connection, "ActivateAction",
                {QString::fromStdString(name), QVariant::fromValue(QVariantList{})});
}

} // namespace pellix::app::RunningInstance
