#include "tests/PellixDava/HeadlessSway.hpp"

#include "tests/PellixDava/EventLoop.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace pellix::testing {

namespace {

const char* const unprivilegedUser = "nobody";
const char* const unprivilegedGroup = "nogroup";

// Hands `path` to the unprivileged user; false when that user or group does not exist.
bool giveToUnprivilegedUser(const QString& path) {
    const passwd* user = ::getpwnam(unprivilegedUser);
    const group* group = ::getgrnam(unprivilegedGroup);
    return user && group &&
           ::chown(QFile::encodeName(path).constData(), user->pw_uid, group->gr_gid) == 0;
}

} // namespace

HeadlessSway::HeadlessSway() {
    const bool root = ::geteuid() == 0;
    for (const char* program : {"sway", root ? "setpriv" : nullptr}) {
        if (program && QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            missing_ << QString::fromLatin1(program);
        }
    }
    if (!missing_.isEmpty() || !runtime_.isValid() ||
        (root && !giveToUnprivilegedUser(runtime_.path()))) {
        return;
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), runtime_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    QString program = QStringLiteral("sway");
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("/dev/null")};
    if (root) {
        arguments = QStringList{QStringLiteral("--reuid=") + QString::fromLatin1(unprivilegedUser),
                                QStringLiteral("--regid=") + QString::fromLatin1(unprivilegedGroup),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    compositor_ = std::make_unique<ChildProcess>(program, arguments, environment);

    // It is ready for clients once its socket is there.
    const QDir runtime(runtime_.path());
    processEventsUntil([&] {
        const QStringList sockets =
            runtime.entryList({QStringLiteral("wayland-*")}, QDir::System)
                .filter(QRegularExpression(QStringLiteral("^wayland-[0-9]+$")));
        if (!sockets.isEmpty()) {
            socket_ = sockets.first();
        }
        return !socket_.isEmpty() || !compositor_->started();
    });
}

QProcessEnvironment HeadlessSway::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    // Under the sanitizers: Qt's Wayland plugin leaves allocations behind in libraries it has
    // unloaded by exit, where no suppression can name them. Our own leaks still show in every
    // other test.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
    return environment;
}

} // namespace pellix::testing
