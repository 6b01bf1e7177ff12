#pragma once

#include "PellixDava/model/Identity.hpp"
#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Notifications.hpp"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

namespace pellix::app {

// The file managers' way in: their entries hand the selected items, as URIs, to the running
// application here, and the model uploads them. The items are passed on as they come; the
// model decides what it can read. An object of its own beside the application's, on the
// same bus name.
class Service final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.pellix.PellixDava.Services")

  public:
    static constexpr const char* objectPath = "/app/pellix/PellixDava/Services";
    static constexpr const char* interfaceName = "app.pellix.PellixDava.Services";

    Service(MainQueue& queue, Notifications& notifications, Log& log);

    // Exports this object on `connection`; false when it could not. Done before the name is
    // claimed, so that a start by the bus for a call never misses it.
    bool exportOn(QDBusConnection connection);

    // Posts uploadFiles with the items for the next turn of the main queue and gives "", or
    // gives the error text when there is nothing to upload.
    std::string upload(const FileUrls& urls);

  public Q_SLOTS:
    // upload() for a caller on the bus: Upload(as uris) → s error.
    Q_SCRIPTABLE QString Upload(const QStringList& uris);

  private:
    MainQueue& queue_;
    Notifications& notifications_;
    Log& log_;
};

} // namespace pellix::app
