#include "PellixDava/app/App.hpp"

#include "PellixDava/app/PasteboardChoice.hpp"
#include "PellixDava/app/PlatformHotkey.hpp"
#include "PellixDava/model/Mover.hpp"
#include "PellixDava/model/Notifier.hpp"
#include "PellixDava/model/PortableCopy.hpp"
#include "PellixDava/platform/autostart/AutostartFollow.hpp"
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "PellixDava/platform/desktop/UserEntries.hpp"
#include "PellixDava/platform/portable/LinuxMoveFiles.hpp"
#include "PellixDava/platform/portable/Relaunch.hpp"
#include "PellixDava/ui/QtMoveAlert.hpp"
#include "PellixDava/ui/QtToastPanel.hpp"
#include "PellixDava/ui/TrayHost.hpp"
#include "PellixKit/base/UserDirs.hpp"
#include "PellixKit/net/HttpSession.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <unistd.h>

namespace pellix::app {

namespace {

UploaderFactory sharedSessionUploaders() {
    return
        [session = HttpSession::shared()](const Url& host, const std::optional<std::string>& key) {
            return Uploader(host, key, session);
        };
}

bool moveToTrash(const std::filesystem::path& path) {
    return QFile::moveToTrash(QString::fromStdString(path.string()));
}

std::unique_ptr<Pasteboard> desktopPasteboard() {
    return PasteboardChoice::make(QGuiApplication::platformName().toStdString(),
                                  Environment::current(), *QGuiApplication::clipboard());
}

} // namespace

App::App(MainQueue& queue, Notifications& notifications, SettingsStore settings, Log& log)
    : queue_(queue), notifications_(notifications), log_(log), pasteboard_(desktopPasteboard()),
      loginItem_(AutostartLoginItem::standard()), keyFile_(settings.keyFile().url()),
      settings_(settings),
      updates_(Updates::make(UpdatesPorts{
          queue, HttpSession::shared(), settings, updateWindow_, browser_, log,
          UpdateSource::built(), PortableCopy::current(),
          [](const std::filesystem::path& executable) { Relaunch::start(executable, ::getpid()); },
          moveToTrash, [] { QCoreApplication::quit(); }})),
      toasts_(makeToasts()),
      model_(
          Model::make(ModelPorts{std::move(settings), queue, *pasteboard_, loginItem_, browser_,
                                 *toasts_, log, clock_, notifications, sharedSessionUploaders()})),
      settingsWindow_(*model_, keyFile_, screens_),
      menu_(*model_, *updates_, clock_, [this] { showSettings({}); }),
      trayWait_(queue, TrayHost::available, *toasts_, [this] {
          tray_ = std::make_unique<TrayIcon>(*model_, menu_);
          tray_->show();
      }) {
    updateWindow_.attach(*updates_);
    trayWait_.start();
}

std::shared_ptr<ToastPoster> App::makeToasts() {
    // A Wayland client cannot place a window of its own at the top right of the screen; the
    // desktop's notifications show the toasts there instead.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return std::make_shared<DesktopNotifications>(log_);
    }
    return Notifier::make(NotifierPorts{queue_, screens_, log_, &QtToastPanel::make});
}

void App::finishLaunching(const Invocation& invocation) {
    // The application has no main window and nothing in the task bar: its toasts and its
    // settings window stay out of it, and closing the settings window does not quit.
    // A copy that has just moved itself only waits to end: the new copy takes the hot key and
    // writes the desktop's entries for its own place.
    if (offerMove()) {
        return;
    }
    registerHotkey();
    installFileManagerEntries();

    // Asked of this start, as later starts ask it of this one: on the next turn, with the
    // tray item being set up.
    switch (invocation.action) {
    case Invocation::Action::uploadFiles:
        queue_.post([this, files = invocation.files] { notifications_.post(uploadFiles, files); });
        break;
    case Invocation::Action::uploadClipboard:
        queue_.post([this] { notifications_.post(uploadClipboard); });
        break;
    case Invocation::Action::showSettings:
        queue_.post([this] { showSettings({}); });
        break;
    case Invocation::Action::upload: // handed to the model by the file managers' Service
    case Invocation::Action::none:
        break;
    }
}

void App::showSettings(const std::string& activationToken) {
    // Where the desktop handed a token over with the request, the window activates with it.
    if (!activationToken.empty()) {
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    }
    settingsWindow_.show();
}

bool App::offerMove() {
    bool moved = false;
    QtMoveAlert alert;
    LinuxMoveFiles files;
    Mover mover(MoverPorts{PortableCopy::current(), UserDirs::home(), settings_, alert, files,
                           [this](const std::filesystem::path& executable) {
                               AutostartFollow::follow(loginItem_, executable);
                           },
                           [this, &moved](const std::filesystem::path& executable) {
                               moved = true;
                               // Quitting before the event loop runs would do nothing: the quit
                               // waits for it.
                               Relaunch::now(executable, [this] {
                                   queue_.post([] { QCoreApplication::quit(); });
                               });
                           }});
    mover.offerIfNeeded();
    return moved;
}

void App::registerHotkey() {
    // Super+Shift+U uploads the clipboard. The earlier hot key lets go of the chord first.
    hotkey_.reset();
    hotkey_ = std::make_unique<Hotkey>(
        32, 768, [this] { notifications_.post(uploadClipboard); },
        HotkeyPorts{queue_, log_, &platformHotkey});
}

void App::installFileManagerEntries() {
    UserEntries::refresh(log_);
}

} // namespace pellix::app
