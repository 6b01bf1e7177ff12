#pragma once

#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/Toast.hpp"
#include "PellixDava/model/ToastPoster.hpp"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;

namespace pellix::app {

// Toasts where the application cannot place a window of its own (Wayland): each one goes to
// the desktop's notification service and replaces the one before it. Every call is
// asynchronous; without a service the toast is logged and dropped.
class DesktopNotifications : public QObject, public ToastPoster {
    Q_OBJECT

  public:
    explicit DesktopNotifications(Log& log,
                                  const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    void post(const std::string& title, const std::string& body, bool failure) override;

  private Q_SLOTS:
    void actionInvoked(uint id, const QString& action);

  private:
    void send(const Toast& toast);
    void notify(const Toast& toast);
    void answered(const QDBusPendingCallWatcher& call);
    void sendWaiting();

    Log& log_;
    QDBusConnection bus_;
    // Whether the service takes markup in the body, once asked.
    std::optional<bool> markup_;
    // The notification on screen, which the next one replaces; 0 when there is none.
    uint shown_ = 0;
    // A call is on its way; a toast posted meanwhile waits, so it knows what to replace.
    bool calling_ = false;
    std::optional<Toast> waiting_;
};

} // namespace pellix::app
