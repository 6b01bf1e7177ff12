// A second process for the desktop tests, as the desktop sees an application: a window that
// holds the focus ("holder"), a toast on X11 ("x11-toast"), toasts through the desktop's
// notification service ("notify"), the settings window ("settings") or the global hot key
// ("hotkey"). It reports on standard output, one line per event, and ends when its standard
// input is closed.
#include "PellixDava/app/PlatformHotkey.hpp"
#include "PellixDava/model/Hotkey.hpp"
#include "PellixDava/model/Notifier.hpp"
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "PellixDava/qt/QtMainQueue.hpp"
#include "PellixDava/qt/QtScreens.hpp"
#include "PellixDava/ui/SettingsWindow.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/helper/ReportingPanel.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace pellix::testing {
namespace {

void say(const std::string& line) {
    std::puts(line.c_str());
    std::fflush(stdout);
}

struct StdoutLog : app::Log {
    void write(std::string_view category, const std::string& message) override {
        say("log " + std::string(category) + ": " + message);
    }
};

int holdFocus() {
    QLineEdit typing;
    typing.setWindowTitle(QStringLiteral("holder"));
    typing.setGeometry(100, 300, 320, 40);
    typing.show();
    processEventsUntil([&] { return typing.windowHandle()->isExposed(); });
    say("window " + std::to_string(typing.winId()));
    return QApplication::exec();
}

int showToast(StdoutLog& log) {
    app::QtMainQueue queue;
    app::QtScreens screens;
    const auto notifier = app::Notifier::make(
        {queue, screens, log, [] { return std::make_unique<ReportingPanel>(); }});
    notifier->post("Not uploaded",
                   "holiday-video.mov is 1.2 GB. Without a key the service takes files up to "
                   "100 MB; add a key in Settings to send up to 5 GB per file.",
                   true);
    return QApplication::exec();
}

int notify(StdoutLog& log) {
    say("platform " + QGuiApplication::platformName().toStdString());
    app::DesktopNotifications toasts(log);
    toasts.post("Not uploaded", "big.mov is too large.", true);
    toasts.post("Link copied.", "a.png", false);
    return QApplication::exec();
}

std::string activationToken() {
    return qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")
               ? qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString()
               : "(none)";
}

int showSettings() {
    ModelRig rig;
    rig.server.respond(200, ModelRig::limitsAnswer(1000));
    const auto model = rig.makeModel();
    app::QtScreens screens;
    app::SettingsWindow settings(*model, rig.store().keyFile().url(), screens);
    say("token before showing: " + activationToken());
    settings.show();
    QWidget& window = *settings.window();
    processEventsUntil([&] { return window.windowHandle()->isExposed(); });
    say("token after showing: " + activationToken());
    say("shown " + std::to_string(window.width()) + "x" + std::to_string(window.height()));
    return QApplication::exec();
}

// Once this answers, the X server has handled every request this process made before.
void roundTrip() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

// Super+Shift+U says "action N" on the N-th run; Super+Shift+Y beside it says "marker", for
// the test to know every key pressed before it has been handled. "drop" on standard input
// destroys the first.
int hotkeys(StdoutLog& log, std::function<void(const std::string&)>& onInput) {
    app::QtMainQueue queue;
    int actions = 0;
    auto hotkey = std::make_unique<app::Hotkey>(
        32, 768, [&] { say("action " + std::to_string(++actions)); },
        app::HotkeyPorts{queue, log, &app::platformHotkey});
    const app::Hotkey marker(
        16, 768, [] { say("marker"); }, app::HotkeyPorts{queue, log, &app::platformHotkey});
    onInput = [&](const std::string& text) {
        if (text.find("drop") != std::string::npos) {
            hotkey.reset();
            roundTrip();
            say("dropped");
        }
    };
    roundTrip();
    say("ready");
    return QApplication::exec();
}

} // namespace
} // namespace pellix::testing

int main(int argc, char** argv) {
    using namespace pellix::testing;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // What a mode reads from standard input, if it does.
    std::function<void(const std::string&)> onInput;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &onInput] {
        char buffer[64];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
        } else if (onInput) {
            onInput(std::string(buffer, static_cast<std::size_t>(count)));
        }
    });
    // However a test goes wrong, this process does not outlive it by much.
    QTimer::singleShot(std::chrono::seconds(60), [] { QCoreApplication::exit(2); });

    const std::string mode = argc > 1 ? argv[1] : "";
    StdoutLog log;
    if (mode == "holder") {
        return holdFocus();
    }
    if (mode == "x11-toast") {
        return showToast(log);
    }
    if (mode == "notify") {
        return notify(log);
    }
    if (mode == "settings") {
        return showSettings();
    }
    if (mode == "hotkey") {
        return hotkeys(log, onInput);
    }
    std::fprintf(stderr, "usage: %s holder|x11-toast|notify|settings|hotkey\n", argv[0]);
    return 64;
}
