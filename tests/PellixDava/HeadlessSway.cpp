#include "tests/PellixDava/HeadlessSway.hpp"

namespace pellix::testing {

QStringList HeadlessSway::missing() const {
    QStringList names;
    for (const auto& name : compositor_.missing()) {
        names << QString::fromStdString(name);
    }
    return names;
}

QProcessEnvironment HeadlessSway::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString(compositor_.runtimeDir().string()));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                       QString::fromStdString(compositor_.display()));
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
