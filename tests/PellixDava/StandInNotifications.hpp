#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace pellix::testing {

// A desktop notification service that keeps what it is sent, for tests to read.
class StandInNotifications : public QDBusVirtualObject {
  public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        // What the service answered.
        uint id = 0;
    };

    // Owns org.freedesktop.Notifications on `bus`; check registered().
    StandInNotifications(const QDBusConnection& bus, QStringList capabilities);
    ~StandInNotifications() override;

    bool registered() const { return registered_; }
    const std::vector<Notification>& notifications() const { return notifications_; }
    const std::vector<uint>& closed() const { return closed_; }
    // As when the user clicks a notification.
    void invokeAction(uint id, const QString& action);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

  private:
    QDBusConnection bus_;
    QStringList capabilities_;
    bool registered_ = false;
    uint lastId_ = 0;
    std::vector<Notification> notifications_;
    std::vector<uint> closed_;
};

} // namespace pellix::testing
