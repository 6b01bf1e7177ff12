/*
 * Implements the Services object. Upload() turns bus URIs into the model's FileUrls. upload() then
 * logs the count, answers an empty list with the nothingToUpload text, and otherwise posts
 * uploadFiles to the main queue and returns empty text at once.
 */
#include "PellixDava/platform/dbus/Service.hpp"

#include "PellixDava/model/Texts.hpp"

#include <string>

namespace pellix::app {

Service::Service(MainQueue& queue, Notifications& notifications, Log& log)
    : queue_(queue), notifications_(notifications), log_(log) {}

bool Service::exportOn(QDBusConnection connection) {
    // False when there is no bus, or when registerObject refuses, for example because another
    // object already holds the path.
    return connection.isConnected() &&
           connection.registerObject(QLatin1String(objectPath), this,
                                     QDBusConnection::ExportScriptableSlots);
}

std::string Service::upload(const FileUrls& urls) {
    log_.write("service", "Upload to Pellix with " + std::to_string(urls.size()) + " item(s)");
    if (urls.empty()) {
        return std::string(Texts::nothingToUpload);
    }
    // The list is copied into the task, because the caller's list may be gone by the time the
    // queue runs it.
    queue_.post([&notifications = notifications_, urls] { notifications.post(uploadFiles, urls); });
    return {};
}

// A bus caller gets "" for accepted items and the error text otherwise, never a D-Bus error reply.
QString Service::Upload(const QStringList& uris) {
    FileUrls urls;
    urls.reserve(static_cast<std::size_t>(uris.size()));
    for (const QString& uri : uris) {
        urls.push_back(uri.toStdString());
    }
    return QString::fromStdString(upload(urls));
}

} // namespace pellix::app
