#include "tests/PellixDava/Pictures.hpp"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace pellix::testing {

QString savePicture(QWidget& widget, const QString& name) {
    const QString buildDir = qEnvironmentVariable("PELLIX_BUILD_DIR", QDir::tempPath());
    const QDir dir(buildDir + QStringLiteral("/screenshots"));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    widget.grab().save(path);
    return path;
}

} // namespace pellix::testing
