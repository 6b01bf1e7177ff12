#include "PellixDava/app/Launch.hpp"

#include "PellixDava/app/App.hpp"
#include "PellixDava/app/CommandLine.hpp"
#include "PellixDava/platform/dbus/ApplicationService.hpp"
#include "PellixDava/platform/dbus/RunningInstance.hpp"
#include "PellixDava/platform/dbus/Service.hpp"
#include "PellixDava/platform/dbus/UploadRequest.hpp"
#include "PellixDava/platform/journal/SystemLog.hpp"
#include "PellixDava/qt/KeyNames.hpp"
#include "PellixDava/qt/QtMainQueue.hpp"
#include "PellixDava/qt/QuitSignals.hpp"
#include "PellixKit/store/Settings.hpp"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <optional>
#include <variant>

namespace pellix::app::Launch {

namespace {

// The exit status of an upload the application answered: 1 after its error, else 0.
int answered(const std::string& error) {
    if (error.empty()) {
        return 0;
    }
    std::fprintf(stderr, "PellixDava: %s\n", error.c_str());
    return 1;
}

// Gives the exit status of a later start: 0 once the running instance took the request.
int handOver(const QDBusConnection& bus, const Invocation& invocation) {
    std::optional<std::string> error;
    switch (invocation.action) {
    case Invocation::Action::upload:
        if (const auto answer = UploadRequest::send(bus, invocation.files)) {
            return answered(*answer);
        }
        error = "it could not be reached";
        break;
    case Invocation::Action::uploadFiles:
        error = RunningInstance::open(bus, invocation.files);
        break;
    case Invocation::Action::uploadClipboard:
        error = RunningInstance::activateAction(bus, "upload-clipboard");
        break;
    case Invocation::Action::showSettings:
        error = RunningInstance::activateAction(bus, "settings");
        break;
    case Invocation::Action::none:
        error = RunningInstance::activate(bus);
        break;
    }
    if (error) {
        std::fprintf(stderr, "PellixDava: the running Pellix Dava did not take the request: %s\n",
                     error->c_str());
        return 1;
    }
    return 0;
}

} // namespace

int run(int argc, char** argv) {
    // The autostart entry starts the application at login; a session manager restoring it as
    // well would only start a second copy.
    qunsetenv("SESSION_MANAGER");
    QApplication::setApplicationName(QLatin1String(bundleIdentifier));
    QApplication::setOrganizationDomain(QStringLiteral("pellix.app"));
    QGuiApplication::setDesktopFileName(QLatin1String(bundleIdentifier));
    // Help needs no display: it is answered before Qt looks for one. Anything else waits until
    // Qt has taken its own options out.
    if (const auto early = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc),
                                              std::filesystem::current_path());
        std::holds_alternative<Usage>(early) && std::get<Usage>(early).help) {
        std::fputs(std::get<Usage>(early).text.c_str(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    KeyNames keyNames;
    QCoreApplication::installTranslator(&keyNames);
    // Termination and Ctrl+C end the event loop like "Quit Pellix Dava", with status 0.
    const QuitSignals quitSignals([](int) { QCoreApplication::quit(); });

    // Qt has taken its own options out of argv; the rest are read as the bytes they are.
    const auto parsed = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc),
                                           std::filesystem::current_path());
    if (const auto* usage = std::get_if<Usage>(&parsed)) {
        std::fputs(usage->text.c_str(), usage->help ? stdout : stderr);
        return usage->help ? 0 : 2;
    }
    const auto& invocation = std::get<Invocation>(parsed);

    QtMainQueue queue;
    Notifications notifications;
    const auto log = SystemLog::make();
    std::optional<App> app;
    Service services(queue, notifications, *log);
    ApplicationService service(queue, notifications, [&app](const std::string& token) {
        if (app) {
            app->showSettings(token);
        }
    });
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (invocation.action == Invocation::Action::upload) {
        // The bus starts the application for the call when none runs and it knows how.
        if (const auto answer = UploadRequest::send(bus, invocation.files)) {
            return answered(*answer);
        }
    }
    // Before the name is claimed, so that a start by the bus for an upload never misses it.
    services.exportOn(bus);
    switch (service.claim(bus)) {
    case ApplicationService::Claim::taken:
        return handOver(bus, invocation);
    case ApplicationService::Claim::failed:
        log->write("app", "No session bus: running alone, later starts cannot reach this one.");
        break;
    case ApplicationService::Claim::owned:
        break;
    }

    if (invocation.action == Invocation::Action::upload) {
        // Nothing could take the items: this start is the application, and takes them itself.
        if (const int status = answered(services.upload(invocation.files)); status != 0) {
            return status;
        }
    }

    std::optional<SettingsStore> settings;
    try {
        settings = SettingsStore::standard();
    } catch (const Settings::InvalidHost& error) {
        std::fprintf(stderr, "PellixDava: %s\n", error.what());
        return 1;
    }
    app.emplace(queue, notifications, std::move(*settings), *log);
    app->finishLaunching(invocation);
    return QApplication::exec();
}

} // namespace pellix::app::Launch
