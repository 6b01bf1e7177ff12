// A second process for the desktop tests, as the desktop sees an application: a window that
// holds the focus ("holder"), a toast on X11 ("x11-toast"), toasts through the desktop's
// notification service ("notify"), the settings window ("settings"), the clipboard as the
// application reads and writes it ("clipboard TEXT"), the tray application's upload of the
// clipboard ("upload-clipboard NAMES…"), the update window offering a release
// ("update-window"), or the global hot key ("hotkey"). It reports on standard output, one
// line per event, takes commands on standard input, one per line, and ends when that is
// closed.
#include "PellixDava/app/PasteboardChoice.hpp"
#include "PellixDava/app/PlatformHotkey.hpp"
#include "PellixDava/model/Hotkey.hpp"
#include "PellixDava/model/Notifier.hpp"
#include "PellixDava/platform/dbus/DesktopNotifications.hpp"
#include "PellixDava/qt/QtMainQueue.hpp"
#include "PellixDava/qt/QtPasteboard.hpp"
#include "PellixDava/qt/QtScreens.hpp"
#include "PellixDava/ui/SettingsWindow.hpp"
#include "PellixDava/ui/UpdateWindow.hpp"
#include "PellixKit/clipboard/ToolPasteboard.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/helper/ReportingPanel.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace pellix::testing {
namespace {

// What a mode does with a line of standard input.
std::function<void(const std::string&)> command = [](const std::string&) {};

// Standard input has closed. It may close while a mode is still setting up, outside any event
// loop, where asking the loop to end does nothing: the mode's loop then never starts.
bool inputEnded = false;

int runUntilEnded() {
    return inputEnded ? 0 : QApplication::exec();
}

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
    return runUntilEnded();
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
    return runUntilEnded();
}

int notify(StdoutLog& log) {
    say("platform " + QGuiApplication::platformName().toStdString());
    app::DesktopNotifications toasts(log);
    toasts.post("Not uploaded", "big.mov is too large.", true);
    toasts.post("Link copied.", "a.png", false);
    return runUntilEnded();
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
    return runUntilEnded();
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
    return runUntilEnded();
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
    return runUntilEnded();
}

// The processes whose parent this one is, zombies included.
int children() {
    int count = 0;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    while (const dirent* entry = proc ? ::readdir(proc.get()) : nullptr) {
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0) {
                count += std::stoi(line.substr(5)) == ::getpid();
                break;
            }
        }
    }
    return count;
}

// The clipboard as the tray application has it: no window, so never the keyboard focus nor
// an input event, and the pasteboard the application chooses. Each "upload" uploads what
// the clipboard holds to a scripted service that stores it under the next of `uploads`
// (names separated by spaces), then says what was sent, the links and how many child processes
// are left.
int uploadClipboard(const std::vector<std::string>& uploads) {
    say("platform " + QGuiApplication::platformName().toStdString());
    const auto pasteboard =
        app::PasteboardChoice::make(QGuiApplication::platformName().toStdString(),
                                    Environment::current(), *QGuiApplication::clipboard());
    say(std::string("pasteboard ") +
        (dynamic_cast<const ToolPasteboard*>(pasteboard.get()) ? "tools" : "qt"));
    ModelRig rig;
    rig.server.respond(200, ModelRig::limitsAnswer(1'000'000));
    std::vector<std::vector<std::string>> stored;
    for (const auto& upload : uploads) {
        std::istringstream words(upload);
        std::vector<std::string> names;
        for (std::string name; words >> name;) {
            names.push_back(name);
        }
        rig.server.respond(201, rig.filesAnswer(names));
        stored.push_back(std::move(names));
    }
    const auto model = app::Model::make(app::ModelPorts{
        rig.store(), rig.queue, *pasteboard, rig.loginItem, rig.browser, rig.toasts, rig.log,
        rig.clock, rig.notifications,
        [session = rig.session](const Url& host, const std::optional<std::string>& key) {
            return Uploader(host, key, session);
        }});
    rig.queue.advance(std::chrono::seconds(1));
    std::size_t done = 0;
    command = [&](const std::string& line) {
        if (line != "upload" || done == stored.size()) {
            return;
        }
        const auto& names = stored[done++];
        const auto before = rig.requestsTo("/upload").size();
        model->uploadClipboard();
        rig.queue.runUntilIdle();
        const auto sent = rig.requestsTo("/upload");
        say("sent " + (sent.size() > before
                           ? QByteArray::fromStdString(sent.back().body).toHex().toStdString()
                           : std::string("nothing")));
        say("message " + ModelRig::messageOf(*model));
        std::string links;
        for (const auto& name : names) {
            links += (links.empty() ? "" : " ") + rig.storedUrl(name);
        }
        say("links " + links);
        say("children " + std::to_string(children()));
    };
    return runUntilEnded();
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
int hotkeys(StdoutLog& log) {
    app::QtMainQueue queue;
    int actions = 0;
    auto hotkey = std::make_unique<app::Hotkey>(
        32, 768, [&] { say("action " + std::to_string(++actions)); },
        app::HotkeyPorts{queue, log, &app::platformHotkey});
    const app::Hotkey marker(
        16, 768, [] { say("marker"); }, app::HotkeyPorts{queue, log, &app::platformHotkey});
    command = [&](const std::string& line) {
        if (line == "drop") {
            hotkey.reset();
            roundTrip();
            say("dropped");
        }
    };
    roundTrip();
    say("ready");
    return runUntilEnded();
}

} // namespace
} // namespace pellix::testing

int main(int argc, char** argv) {
    using namespace pellix::testing;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // A wake-up with nothing to read must not block the helper.
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &pending] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (got <= 0) {
            input.setEnabled(false);
            inputEnded = true;
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            command(line);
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
    if (mode == "upload-clipboard") {
        return uploadClipboard(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (mode == "hotkey") {
        return hotkeys(log);
    }
    std::fprintf(stderr,
                 "usage: %s holder|x11-toast|notify|settings|clipboard TEXT|update-window|"
                 "upload-clipboard NAMES...|hotkey\n",
                 argv[0]);
    return 64;
}
