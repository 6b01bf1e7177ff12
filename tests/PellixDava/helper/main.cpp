// A second process for the desktop tests, as the desktop sees an application: a window that
// holds the focus ("holder"), a toast on X11 ("x11-toast"), toasts through the desktop's
// notification service ("notify"), the settings window ("settings"), the clipboard as the
// application reads and writes it ("clipboard TEXT"), or the update window offering a release
// ("update-window"). It reports on
// standard output, one line per event, and ends when its standard input is closed.
#include "PellixDava/model/Notifier.hpp"
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "PellixDava/qt/QtMainQueue.hpp"
#include "PellixDava/qt/QtPasteboard.hpp"
#include "PellixDava/qt/QtScreens.hpp"
#include "PellixDava/ui/SettingsWindow.hpp"
#include "PellixDava/ui/UpdateWindow.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/helper/ReportingPanel.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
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

// Says what the clipboard holds, as the application reads it, whenever it changes; puts
// `text` there when Return is pressed. A Wayland compositor offers the clipboard only to the
// client with the keyboard focus, and takes a new owner only with the serial of an input
// event: hence a window to focus and a key to press.
int useClipboard(const QString& text) {
    say("platform " + QGuiApplication::platformName().toStdString());
    app::QtPasteboard pasteboard(*QGuiApplication::clipboard());
    const auto report = [&] {
        const auto png = pasteboard.data("image/png");
        std::string urls;
        for (const auto& url : pasteboard.urls()) {
            urls += (urls.empty() ? "" : " ") + url;
        }
        say("clipboard png=" +
            (png ? QByteArray::fromStdString(*png).toHex().toStdString() : std::string("none")) +
            " urls=" + urls);
    };
    QLineEdit window;
    window.setWindowTitle(QStringLiteral("clipboard"));
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, report);
    QObject::connect(&window, &QLineEdit::returnPressed, [&] {
        pasteboard.setString(text.toStdString());
        say("written");
    });
    window.show();
    processEventsUntil([&] { return window.windowHandle()->isExposed(); });
    report();
    return QApplication::exec();
}

int showUpdateWindow() {
    app::UpdateWindow window;
    app::UpdateFeed feed;
    feed.version = "1.3";
    feed.build = "52";
    feed.notes = "What is new in 1.3:\n\n"
                 "\u2022 Uploads that lose their connection start again on their own.\n"
                 "\u2022 The menu shows how long each recent upload is kept.\n"
                 "\u2022 Copies outside ~/Applications offer to move there at start.";
    window.showUpdate(app::UpdateOffer{feed, "Version 1.2 (48)", true});
    window.activate();
    processEventsUntil([&] { return window.windowHandle()->isExposed(); });
    say("window " + std::to_string(window.winId()));
    return QApplication::exec();
}

} // namespace
} // namespace pellix::testing

int main(int argc, char** argv) {
    using namespace pellix::testing;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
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
    if (mode == "clipboard" && argc > 2) {
        return useClipboard(QString::fromUtf8(argv[2]));
    }
    if (mode == "update-window") {
        return showUpdateWindow();
    }
    std::fprintf(stderr,
                 "usage: %s holder|x11-toast|notify|settings|clipboard TEXT|update-window\n",
                 argv[0]);
    return 64;
}
