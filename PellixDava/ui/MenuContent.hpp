#pragma once

#include "PellixDava/model/Model.hpp"
#include "PellixDava/model/Updater.hpp"
#include "PellixDava/ui/CoalescedJob.hpp"
#include "PellixDava/ui/MenuEntry.hpp"
#include "PellixDava/ui/MenuSync.hpp"
#include "PellixKit/base/Clock.hpp"

#include <QMenu>
#include <QObject>

#include <functional>
#include <vector>

namespace pellix::app {

// The tray item's menu, a function of the model: rebuilt one event-loop turn after the model
// changes, and again each time it opens so the time left on each upload and the login-item
// state are current. Every action is a call into the model, the settings window, the updater
// or the application. It is kept twice, alike but for how titles are escaped: one menu to show
// as a widget, one for a desktop that shows it over D-Bus.
class MenuContent : public QObject {
    Q_OBJECT

  public:
    MenuContent(Model& model, Updater& updater, const Clock& clock,
                std::function<void()> showSettings, QObject* parent = nullptr);

    // The menu shown as a widget: popped up here, or by Qt on an X11 tray.
    QMenu& menu() { return menu_; }
    // The same entries for a desktop to show over D-Bus.
    QMenu& exportedMenu() { return exported_; }
    void rebuild();

    // The entries for the state of the model now.
    std::vector<MenuEntry> entries() const;

  private:
    std::vector<MenuEntry> recentUploads() const;
    MenuEntry uploadEntry(const Upload& upload, bool keyStored) const;

    Model& model_;
    Updater& updater_;
    const Clock& clock_;
    std::function<void()> showSettings_;
    QMenu menu_;
    QMenu exported_;
    MenuSync sync_;
    MenuSync exportedSync_;
    CoalescedJob rebuildLater_;
};

} // namespace pellix::app
