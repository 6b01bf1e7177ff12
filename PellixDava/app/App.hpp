#pragma once

#include "PellixDava/app/CommandLine.hpp"
#include "PellixDava/model/Hotkey.hpp"
#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Model.hpp"
#include "PellixDava/model/Notifications.hpp"
#include "PellixDava/model/Updates.hpp"
#include "PellixDava/platform/autostart/AutostartLoginItem.hpp"
#include "PellixDava/qt/QtBrowser.hpp"
#include "PellixDava/qt/QtScreens.hpp"
#include "PellixDava/ui/MenuContent.hpp"
#include "PellixDava/ui/SettingsWindow.hpp"
#include "PellixDava/ui/TrayHostWait.hpp"
#include "PellixDava/ui/TrayIcon.hpp"
#include "PellixDava/ui/UpdateWindow.hpp"
#include "PellixKit/base/Clock.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"
#include "PellixKit/store/SettingsStore.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace pellix::app {

// The running instance of the tray application: its ports, the one model, the toasts, the
// tray item with its menu and the settings window, all made once and kept until the event
// loop ends. The main queue and the notification centre come from outside, since the
// application's service on the session bus needs them before this exists.
class App {
  public:
    App(MainQueue& queue, Notifications& notifications, SettingsStore settings, Log& log);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The start-up steps, in their order, then what this start was asked to do.
    void finishLaunching(const Invocation& invocation);
    // Shows the settings window, raised and active; on Wayland with the desktop's token.
    void showSettings(const std::string& activationToken);

  private:
    // The start-up steps after the model: the offer to move the program into place (true when
    // the copy moved itself and this run is ending), the global hot key, and the file
    // managers' entries.
    bool offerMove();
    void registerHotkey();
    void installFileManagerEntries();

    std::shared_ptr<ToastPoster> makeToasts();

    MainQueue& queue_;
    Notifications& notifications_;
    Log& log_;
    std::unique_ptr<Pasteboard> pasteboard_;
    QtBrowser browser_;
    SystemClock clock_;
    AutostartLoginItem loginItem_;
    QtScreens screens_;
    std::filesystem::path keyFile_;
    // The store as given, for the move offer; the model keeps its own.
    SettingsStore settings_;
    UpdateWindow updateWindow_;
    std::shared_ptr<Updates> updates_;
    std::shared_ptr<ToastPoster> toasts_;
    std::shared_ptr<Model> model_;
    SettingsWindow settingsWindow_;
    MenuContent menu_;
    std::unique_ptr<TrayIcon> tray_;
    TrayHostWait trayWait_;
    std::unique_ptr<Hotkey> hotkey_;
};

} // namespace pellix::app
