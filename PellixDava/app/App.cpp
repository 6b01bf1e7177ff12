#include "PellixDava/app/App.hpp"

#include "PellixDava/app/PlatformHotkey.hpp"
#include "PellixDava/model/Notifier.hpp"
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "PellixDava/ui/QtToastPanel.hpp"
#include "PellixDava/ui/TrayHost.hpp"
#include "PellixKit/net/HttpSession.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace pellix::app {

namespace {

UploaderFactory sharedSessionUploaders() {
    return
        [session = HttpSession::shared()](const Url& host, const std::optional<std::string>& key) {
            return Uploader(host, key, session);
        };
}

} // namespace

App::App(MainQueue& queue, Notifications& notifications, SettingsStore settings, Log& log)
    : queue_(queue), notifications_(notifications), log_(log),
      pasteboard_(*QGuiApplication::clipboard()), loginItem_(AutostartLoginItem::standard()),
      keyFile_(settings.keyFile().url()), toasts_(makeToasts()),
      model_(
          Model::make(ModelPorts{std::move(settings), queue, pasteboard_, loginItem_, browser_,
                                 *toasts_, log, clock_, notifications, sharedSessionUploaders()})),
      settingsWindow_(*model_, keyFile_, screens_),
      menu_(*model_, updater_, clock_, [this] { showSettings({}); }),
      trayWait_(queue, TrayHost::available, *toasts_, [this] {
          tray_ = std::make_unique<TrayIcon>(*model_, menu_);
          tray_->show();
      }) {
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
    offerMove();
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

void App::offerMove() {}

void App::registerHotkey() {
    // Super+Shift+U uploads the clipboard. The earlier hot key lets go of the chord first.
    hotkey_.reset();
    hotkey_ = std::make_unique<Hotkey>(
        32, 768, [this] { notifications_.post(uploadClipboard); },
        HotkeyPorts{queue_, log_, &platformHotkey});
}

void App::installFileManagerEntries() {}

} // namespace pellix::app
