/*
 * Binds the application's global shortcut through the desktop portal in a chain of asynchronous
 * steps. The constructor asks for a session, and `sessionCreated` stores the session's handle,
 * listens for Activated and asks to bind the one shortcut. `shortcutsBound` checks the answer, and
 * `activated` calls `pressed_` for matching presses. Each step goes through `request`, which keeps
 * a single `requestPath_`, so only one request is awaited at a time. Every failure ends in
 * `refused`, which logs once and leaves the chain stopped.
 */
#include "PellixDava/platform/portal/PortalHotkey.hpp"

#include "PellixDava/model/Identity.hpp"
#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <QVariantMap>

#include <utility>

namespace pellix::app {

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString response = QStringLiteral("Response");

// a(sa{sv}): each shortcut's id with its properties.
using Shortcuts = QList<std::pair<QString, QVariantMap>>;

// The token becomes the last part of the request or session path, so a random number keeps two
// requests from this connection from sharing a path.
QString newToken() {
    return QStringLiteral("pellix_") + QString::number(QRandomGenerator::global()->generate());
}

// Where the portal puts an object this connection asked for under `token`.
QString handlePath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    // The unique name loses its leading colon and has its dots turned into underscores: ":1.42"
    // gives "1_42", so token T is awaited at ".../request/1_42/T".
    const QString sender = bus.baseService().mid(1).replace(u'.', u'_');
    return portalPath + u'/' + kind + u'/' + sender + u'/' + token;
}

// The code and results of a request's Response signal.
std::pair<uint, QVariantMap> answer(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // A malformed Response counts as code 2, which both callers treat as a refusal, as they do any
    // non-zero code.
    if (arguments.size() < 2) {
        return {2, {}};
    }
    return {arguments[0].toUInt(), qdbus_cast<QVariantMap>(arguments[1])};
}

// An object path sent as a string ('s', as the portal does for session handles) or as a path.
QString pathText(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QDBusObjectPath>()
               ? value.value<QDBusObjectPath>().path()
               : value.toString();
}

} // namespace

PortalHotkey::PortalHotkey(const QDBusConnection& bus, const Chord& chord,
                           std::function<void()> pressed, Log& log)
    : bus_(bus), chord_(chord), pressed_(std::move(pressed)), log_(log) {
    // BindShortcuts sends an a(sa{sv}) list, which D-Bus can only marshal once these types are
    // registered.
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<Shortcuts>();
    if (!bus_.isConnected()) {
        // Without a bus nothing is requested, so the hot key stays silent after this one log line.
        refused(QStringLiteral("there is no session bus"));
        return;
    }
    // Newer portals learn an unsandboxed application's id this way, which the desktop needs to
    // keep its shortcuts apart; older ones do not know the call, and that changes nothing.
    bus_.send(QDBusMessage::createMethodCall(portal, portalPath,
                                             QStringLiteral("org.freedesktop.host.portal.Registry"),
                                             QStringLiteral("Register"))
              << QString::fromLatin1(bundleIdentifier) << QVariantMap());
    // CreateSession takes only an options map; `request` adds handle_token to it.
    request(QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("session_handle_token"), newToken()}}},
            SLOT(sessionCreated(QDBusMessage)));
}

PortalHotkey::~PortalHotkey() {
    // `session_` is set only after a granted CreateSession, so only a real session is closed.
    if (!session_.isEmpty()) {
        bus_.send(QDBusMessage::createMethodCall(portal, session_, sessionInterface,
                                                 QStringLiteral("Close")));
    }
}

void PortalHotkey::request(const QString& method, QList<QVariant> arguments, const char* slot) {
    const QString token = newToken();
    // The last argument must be the options map: handle_token goes into it, and the same token
    // gives the path the Response will come from.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    requestPath_ = handlePath(bus_, QStringLiteral("request"), token);
    // Subscribing before the call is sent means a Response that arrives before the reply is not
    // lost.
    bus_.connect(portal, requestPath_, requestInterface, response, this, slot);

    QDBusMessage call =
        QDBusMessage::createMethodCall(portal, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The watcher is a child of this object, so it goes when the hot key does. The lambda keeps
    // `slot` so it can move or drop the right subscription.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, slot] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // A failed call never produces a Response, so the waiting subscription is dropped before
        // the refusal.
        if (reply.isError()) {
            bus_.disconnect(portal, requestPath_, requestInterface, response, this, slot);
            refused(QStringLiteral("no desktop portal offers global shortcuts (") +
                    reply.error().name() + u')');
            return;
        }
        // A portal that predates handle_token picks a path of its own.
        if (reply.value().path() != requestPath_) {
            bus_.disconnect(portal, requestPath_, requestInterface, response, this, slot);
            requestPath_ = reply.value().path();
            bus_.connect(portal, requestPath_, requestInterface, response, this, slot);
        }
    });
}

void PortalHotkey::sessionCreated(const QDBusMessage& message) {
    // Each request answers once, so its subscription ends here.
    bus_.disconnect(portal, requestPath_, requestInterface, response, this,
                    SLOT(sessionCreated(QDBusMessage)));
    const auto [code, results] = answer(message);
    if (code != 0) {
        refused(QStringLiteral("the desktop declined the session"));
        return;
    }
    // The session handle may come as a string or as an object path, and `pathText` reads both.
    session_ = pathText(results.value(QStringLiteral("session_handle")));
    // Activated fires on the portal's main path for every session of this connection; `activated`
    // filters by session and id.
    bus_.connect(portal, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
    const Shortcuts shortcuts{{QString::fromLatin1(shortcutId),
                               {{QStringLiteral("description"), shown(Texts::uploadClipboard)},
                                {QStringLiteral("preferred_trigger"),
                                 QString::fromStdString(chords::portalTrigger(chord_))}}}};
    // The arguments are the session, the shortcut list, an empty parent window and an options map,
    // which `request` extends with its token.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts),
             QString(), QVariantMap()},
            SLOT(shortcutsBound(QDBusMessage)));
}

void PortalHotkey::shortcutsBound(const QDBusMessage& message) {
    bus_.disconnect(portal, requestPath_, requestInterface, response, this,
                    SLOT(shortcutsBound(QDBusMessage)));
    // A refusal leaves the session open; the destructor still closes it.
    if (answer(message).first != 0) {
        refused(QStringLiteral("the desktop declined the shortcut"));
    }
}

void PortalHotkey::activated(const QDBusMessage& signal) {
    // Only this session's one shortcut; any other id is not ours to act on.
    const QList<QVariant> arguments = signal.arguments();
    // Argument 0 is the session handle and argument 1 is the shortcut's id.
    if (arguments.size() >= 2 && pathText(arguments[0]) == session_ &&
        arguments[1].toString() == QLatin1String(shortcutId)) {
        pressed_();
    }
}

void PortalHotkey::refused(const QString& why) {
    // Only the first refusal is logged, so a chain that fails at several steps reports once.
    if (failed_) {
        return;
    }
    failed_ = true;
    log_.write("hotkey", "Could not register the hot key " + chords::describe(chord_) + ": " +
                             why.toStdString() + ".");
}

} // namespace pellix::app
