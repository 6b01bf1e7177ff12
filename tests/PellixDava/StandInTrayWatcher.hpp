#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace pellix::testing {

// The StatusNotifierWatcher a panel runs, as far as an item sees it: items register with it,
// and it says whether a host (a panel that shows items) has registered. Serves on the
// connection it is given as org.kde.StatusNotifierWatcher.
class StandInTrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

  public:
    StandInTrayWatcher(QDBusConnection connection, bool hostRegistered);
    ~StandInTrayWatcher() override;

    bool serving() const { return serving_; }
    bool hostRegistered() const { return hostRegistered_; }
    // A panel comes up.
    void registerHost();
    static int protocolVersion() { return 0; }
    QStringList items() const { return items_; }
    // The bus name of the first item that registered, empty before.
    QString firstItemService() const { return services_.value(0); }

  public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& serviceOrPath);
    void RegisterStatusNotifierHost(const QString& service);

  Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierHostRegistered();

  private:
    QDBusConnection connection_;
    bool serving_ = false;
    bool hostRegistered_;
    QStringList items_;
    QStringList services_;
};

} // namespace pellix::testing
