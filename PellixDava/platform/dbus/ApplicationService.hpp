#pragma once

#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Notifications.hpp"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <string>

namespace pellix::app {

// The running application on the session bus, as desktops expect of it
// (org.freedesktop.Application): the first instance owns the application's name, and later
// starts, desktop actions and "open with" reach it here. Opened files and the clipboard
// action become the model's upload notifications, posted for the next turn of the main
// queue so that the caller's reply never waits for the files to be read.
class ApplicationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    static constexpr const char* objectPath = "/app/pellix/PellixDava";
    static constexpr const char* interfaceName = "org.freedesktop.Application";

    enum class Claim {
        owned, // this process is the instance
        taken, // another instance runs: hand the request to it
        failed // no session bus, or it refused: run alone
    };

    // `showSettings` gets the activation token the desktop handed over, or the empty text.
    ApplicationService(MainQueue& queue, Notifications& notifications,
                       std::function<void(const std::string& activationToken)> showSettings);

    // Exports this object on `connection`, then asks for the application's name, so that a
    // later start that sees the name always finds the object.
    Claim claim(QDBusConnection connection);

  public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

  private:
    MainQueue& queue_;
    Notifications& notifications_;
    std::function<void(const std::string&)> showSettings_;
};

} // namespace pellix::app
