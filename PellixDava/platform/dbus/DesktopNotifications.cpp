/*
 * Sends toasts to the freedesktop notification service, one call at a time. While a call is out,
 * post() keeps only the latest toast in waiting_, overwriting any earlier one. Otherwise it sends
 * at once. The first send asks GetCapabilities whether the body takes markup; later sends go
 * straight to Notify, passing the id of the toast on screen so the new one replaces it. Each reply
 * passes through answered(), which records the new id and then sends the waiting toast.
 */
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include "PellixDava/model/Identity.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace pellix::app {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

// Urgency hint values from the notification spec: 1 is normal, 2 is critical, sent as a byte as
// the spec types it.
constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotifications::DesktopNotifications(Log& log, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), log_(log), bus_(bus) {
    // Any sender: naming the service would make Qt look up its owner, a blocking call.
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
}

void DesktopNotifications::post(const std::string& title, const std::string& body, bool failure) {
    const Toast toast{title, body, failure};
    logShowing(log_, toast);
    // If two toasts are posted during one call, only the second is sent afterwards.
    if (calling_) {
        waiting_ = toast;
        return;
    }
    send(toast);
}

void DesktopNotifications::send(const Toast& toast) {
    if (markup_) {
        notify(toast);
        return;
    }
    // Services that take markup would read "<" and "&" in a file name as tags; ask first.
    calling_ = true;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, toast](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // Cleared before answered() runs, so the waiting toast that answered() sends can
                // start its own call.
                calling_ = false;
                const QDBusPendingReply<QStringList> reply = *finished;
                // On error markup_ stays unset, so the next send asks again; this toast is logged
                // as dropped, and any waiting toast is still sent.
                if (reply.isError()) {
                    answered(*finished);
                    return;
                }
                // After this, markup_ holds a value, so every later send skips the question.
                markup_ = reply.value().contains(QStringLiteral("body-markup"));
                notify(toast);
            });
}

void DesktopNotifications::notify(const Toast& toast) {
    QString body = QString::fromStdString(toast.detail);
    // Escaping turns a name like a<b&c into a&lt;b&amp;c, so a service that reads markup shows it
    // literally.
    if (markup_.value_or(false)) {
        body = body.toHtmlEscaped();
    }
    const QVariantMap hints{
        {QStringLiteral("urgency"),
         QVariant::fromValue(toast.failure ? criticalUrgency : normalUrgency)},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(bundleIdentifier)},
    };
    QDBusMessage message = call(QStringLiteral("Notify"));
    // Notify arguments in the spec's order: app name; the id to replace (shown_, 0 for none);
    // icon; summary; body; actions as id/label pairs (the default action with an empty label);
    // hints; expiry in milliseconds (9000 for a failure, 4000 otherwise).
    message << shown(Texts::appName) << shown_ << QString::fromLatin1(bundleIdentifier)
            << QString::fromStdString(toast.title) << body << QStringList{defaultAction, QString()}
            << hints << static_cast<qint32>(toast.failure ? 9000 : 4000);

    calling_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                calling_ = false;
                answered(*finished);
            });
}

void DesktopNotifications::answered(const QDBusPendingCallWatcher& call) {
    if (call.isError()) {
        log_.write("notify", "toast dropped: " + call.error().message().toStdString());
    } else if (const QDBusPendingReply<uint> reply = call; reply.isValid()) {
        shown_ = reply.value();
    }
    // Runs after errors as well as successes, so a waiting toast is sent either way.
    sendWaiting();
}

void DesktopNotifications::sendWaiting() {
    if (!waiting_) {
        return;
    }
    const Toast toast = *waiting_;
    waiting_.reset();
    send(toast);
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    // Clicking the toast dismisses it; some services leave that to the application.
    if (id != 0 && id == shown_ && action == defaultAction) {
        bus_.asyncCall(call(QStringLiteral("CloseNotification")) << id);
    }
}

} // namespace pellix::app
