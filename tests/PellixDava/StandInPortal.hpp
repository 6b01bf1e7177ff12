#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

#include <vector>

namespace pellix::testing {

// The desktop portal's global shortcuts as a test sees them: sessions are created and
// shortcuts bound as asked, each answered through a request object's Response signal, and the
// test presses a shortcut by its id.
class StandInPortal : public QDBusVirtualObject {
  public:
    struct Binding {
        QString session;
        QString id;
        QString description;
        QString preferredTrigger;
        QString parentWindow;

        bool operator==(const Binding&) const = default;
    };

    // Owns org.freedesktop.portal.Desktop on `bus`; check registered().
    explicit StandInPortal(const QDBusConnection& bus);
    ~StandInPortal() override;

    bool registered() const { return registered_; }
    // The application ids callers registered themselves with, in order.
    const QStringList& applications() const { return applications_; }
    const QStringList& sessions() const { return sessions_; }
    const std::vector<Binding>& bindings() const { return bindings_; }
    const QStringList& closed() const { return closed_; }
    // As when the user presses the shortcut `id` bound in `session`.
    void activate(const QString& session, const QString& id);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

  private:
    // Replies with a request object for `token` and answers through its Response signal.
    void respond(const QDBusMessage& call, const QDBusConnection& connection, const QString& token,
                 const QVariantMap& results);

    QDBusConnection bus_;
    bool registered_ = false;
    QStringList applications_;
    QStringList sessions_;
    std::vector<Binding> bindings_;
    QStringList closed_;
};

} // namespace pellix::testing
