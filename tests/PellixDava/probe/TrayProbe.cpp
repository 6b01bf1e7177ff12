// The tray item and its menu in a process of their own, for tests that look at them the way
// a desktop does: over D-Bus on the bus and X display the environment names. The model holds
// the menu tests' three uploads, a stored key and an enabled login item. Reports on standard
// output: "waiting" after the first look found no tray host, "shown" once the item is up, on an X11
// tray "docked X Y" with the icon's centre once it sits there, "menu" each time the menu opens
// as a widget, and "toast: TITLE | BODY" for each notice. "Quit Pellix Dava" ends it with 0.
#include "PellixDava/qt/QtMainQueue.hpp"
#include "tests/PellixDava/MenuScenario.hpp"

#include "PellixDava/model/NoUpdater.hpp"
#include "PellixDava/ui/MenuContent.hpp"
#include "PellixDava/ui/TrayHost.hpp"
#include "PellixDava/ui/TrayHostWait.hpp"
#include "PellixDava/ui/TrayIcon.hpp"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace pellix;

class PrintedToasts : public app::ToastPoster {
  public:
    void post(const std::string& title, const std::string& body, bool) override {
        std::printf("toast: %s | %s\n", title.c_str(), body.c_str());
        std::fflush(stdout);
    }
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    testing::ModelRig rig;
    testing::MenuScenario::storeThreeUploadsWithAKey(rig);
    const auto model = rig.makeModel();
    app::NoUpdater updater;
    app::MenuContent menu(*model, updater, rig.clock, [] {});
    QObject::connect(&menu.menu(), &QMenu::aboutToShow, [] { say("menu"); });

    app::QtMainQueue queue;
    PrintedToasts toasts;
    std::unique_ptr<app::TrayIcon> tray;
    // An X11 tray places the icon a moment after it is shown.
    QTimer docking;
    docking.setInterval(20);
    QObject::connect(&docking, &QTimer::timeout, [&] {
        const QRect at = tray->item().geometry();
        if (at.width() > 1) {
            docking.stop();
            say("docked " + std::to_string(at.center().x()) + " " +
                std::to_string(at.center().y()));
        }
    });
    bool looked = false;
    app::TrayHostWait wait(
        queue,
        [&looked] {
            const bool available = app::TrayHost::available();
            if (!available && !looked) {
                say("waiting");
            }
            looked = true;
            return available;
        },
        toasts,
        [&] {
            tray = std::make_unique<app::TrayIcon>(*model, menu);
            tray->show();
            say("shown");
            if (!tray->exported()) {
                docking.start();
            }
        });
    wait.start();
    return QApplication::exec();
}
