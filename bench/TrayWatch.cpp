// A stand-in StatusNotifierWatcher with a host, as a desktop's panel keeps one: it starts the
// program given on its command line and prints, on standard output, "pid N" and then
// "registered MS" when the program's tray item registers, MS counted from just before the
// program was started. It ends when the program ends.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    std::chrono::steady_clock::time_point started;

    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

  public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        if (items_.isEmpty()) {
            std::printf("registered %.1f\n", ms);
            std::fflush(stdout);
        }
        items_.append(service);
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

  Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

  private:
    QStringList items_;
};

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellix-tray-watch PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "pellix-tray-watch: no session bus, or a watcher runs already\n");
        return 1;
    }
    pid_t child = -1;
    watcher.started = std::chrono::steady_clock::now();
    if (::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "pellix-tray-watch: could not start %s\n", argv[1]);
        return 1;
    }
    std::printf("pid %d\n", static_cast<int>(child));
    std::fflush(stdout);
    // The program's end, seen without polling so that the watcher stays idle too.
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (exited < 0) {
        std::fprintf(stderr, "pellix-tray-watch: pidfd_open failed\n");
        return 1;
    }
    QSocketNotifier notifier(exited, QSocketNotifier::Read);
    int status = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        ::waitpid(child, &status, 0);
        application.exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    });
    return application.exec();
}

#include "TrayWatch.moc"
