/*
 * Lists the entry templates built into the program's resources, each with where it goes under the
 * data folder, and refreshes them for the running copy. refresh() sends failures to the log. It
 * then starts update-desktop-database, detached, on the applications folder, but only when a file
 * there was written or removed and the tool can be found on the path.
 */
#include "PellixDava/platform/desktop/UserEntries.hpp"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

// Outside any namespace, as the resource system wants: the templates live in a static
// library, whose resources are only linked in when something asks for them.
static void initDesktopEntries() {
    // Must run before the first read from :/desktop/; files() calls it before building its list.
    Q_INIT_RESOURCE(DesktopEntries);
}

namespace pellix::app::UserEntries {

namespace {

std::string resource(const char* name) {
    // A resource that is missing fails to open and reads as empty text, which leaves an empty
    // template.
    QFile file(QStringLiteral(":/desktop/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

} // namespace

std::vector<EntryFile> files() {
    initDesktopEntries();
    // Destinations under the data folder: the application's entry, a service menu, a file manager
    // action, a script, and the D-Bus service file that lets the bus start the program for
    // UploadRequest.
    return {
        {"applications/app.pellix.PellixDava.desktop", resource("app.pellix.PellixDava.desktop.in"),
         false},
        // Dolphin runs a service menu from the home only when it is executable.
        {"kio/servicemenus/app.pellix.PellixDava.desktop", resource("servicemenu.desktop.in"),
         true},
        {"nemo/actions/app.pellix.PellixDava.nemo_action",
         resource("app.pellix.PellixDava.nemo_action.in"), false},
        {"nautilus/scripts/Upload to Pellix", resource("nautilus-script.in"), true},
        {"dbus-1/services/app.pellix.PellixDava.service",
         resource("app.pellix.PellixDava.service.in"), false},
    };
}

void refresh(Log& log) {
    const std::filesystem::path dataHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const FileManagerEntries entries(dataHome, files());
    const auto changes = entries.refresh(ProgramCopy::current());
    for (const std::string& failure : changes.failures) {
        log.write("app", failure);
    }
    const auto applications = dataHome / "applications";
    // Only direct children of applications count; the other entries do not feed the desktop
    // database.
    const auto inApplications = [&](const std::filesystem::path& path) {
        return path.parent_path() == applications;
    };
    const bool changed =
        std::any_of(changes.written.begin(), changes.written.end(), inApplications) ||
        std::any_of(changes.removed.begin(), changes.removed.end(), inApplications);
    const QString program =
        QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    // Detached, so the caller does not wait for the tool; its outcome is not checked.
    if (changed && !program.isEmpty()) {
        QProcess::startDetached(program, {QString::fromStdString(applications.string())});
    }
}

} // namespace pellix::app::UserEntries
