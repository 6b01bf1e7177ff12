/*
 * Builds a private X desktop in stages. It checks that every needed program is on PATH, starts
 * Xvfb and reads its display number, then starts openbox and waits for openbox's startup echo.
 * Each stage returns early on failure, leaving ready_ false, while missing_ tells callers what to
 * report when skipping. environment() gives children the display and the private bus, which
 * xdotool and capture also use.
 */
#include "tests/PellixDava/X11Desktop.hpp"

#include "tests/PellixDava/Pictures.hpp"

#include <QStandardPaths>

namespace pellix::testing {

X11Desktop::X11Desktop() {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "import", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            missing_ << QString::fromLatin1(program);
        }
    }
    if (!missing_.isEmpty() || !bus_.ok()) {
        return;
    }
    // The server picks a free display and names it on standard output once it takes clients.
    server_ = std::make_unique<ChildProcess>(
        QStringLiteral("Xvfb"),
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x800x24")});
    // With -displayfd 1, the first line Xvfb writes is its display number. A number of 99, for
    // example, makes display_ ":99".
    const auto number = server_->line();
    if (!number) {
        return;
    }
    display_ = QStringLiteral(":") + *number;
    windowManager_ = std::make_unique<ChildProcess>(
        QStringLiteral("openbox"),
        QStringList{QStringLiteral("--startup"), QStringLiteral("echo managing")}, environment());
    // openbox runs its --startup command once it manages the screen, so the "managing" line marks
    // the desktop as usable.
    ready_ = windowManager_->line(QStringLiteral("managing")).has_value();
}

QProcessEnvironment X11Desktop::environment() const {
    // Children start from the system environment. Removing WAYLAND_DISPLAY keeps them off any
    // Wayland session the tests themselves run in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QString X11Desktop::xdotool(const QStringList& arguments) const {
    return output(QStringLiteral("xdotool"), arguments, environment());
}

void X11Desktop::capture(const QString& name) const {
    output(QStringLiteral("import"),
           {QStringLiteral("-window"), QStringLiteral("root"), picturePath(name)}, environment());
}

} // namespace pellix::testing
