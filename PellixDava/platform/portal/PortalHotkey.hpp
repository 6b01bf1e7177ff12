#pragma once

#include "PellixDava/model/HotkeyBackend.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

namespace pellix::app {

// The hot key through the desktop portal's global shortcuts (Wayland, where the compositor owns
// the keyboard): a session of its own with the application's one shortcut bound in it, at the
// chord as its preferred trigger; the desktop may let the user pick another. Where no portal
// offers global shortcuts it logs that once and does nothing.
class PortalHotkey final : public QObject, public HotkeyBackend {
    Q_OBJECT

  public:
    // The shortcut's identity towards the desktop, which shows the description.
    static constexpr const char* shortcutId = "upload-clipboard";

    PortalHotkey(const QDBusConnection& bus, const Chord& chord, std::function<void()> pressed,
                 Log& log);
    // Closes the session, which releases the shortcut.
    ~PortalHotkey() override;

  private slots:
    void sessionCreated(const QDBusMessage& response);
    void shortcutsBound(const QDBusMessage& response);
    void activated(const QDBusMessage& signal);

  private:
    // Calls a method of the portal that answers through a request object, whose Response
    // signal goes to `slot`. The request's path is known before the call, so the signal
    // cannot come first.
    void request(const QString& method, QList<QVariant> arguments, const char* slot);
    void refused(const QString& why);

    QDBusConnection bus_;
    Chord chord_;
    std::function<void()> pressed_;
    Log& log_;
    QString session_;
    QString requestPath_;
    bool failed_ = false;
};

} // namespace pellix::app
