/*
 * Builds a .png path under PELLIX_BUILD_DIR/screenshots, or under the system temp folder when that
 * variable is unset, creating the folder on the way. It can also save a widget's rendering at that
 * path.
 */
#include "tests/PellixDava/Pictures.hpp"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace pellix::testing {

QString picturePath(const QString& name) {
    const QDir dir(qEnvironmentVariable("PELLIX_BUILD_DIR", QDir::tempPath()) +
                   QStringLiteral("/screenshots"));
    // mkpath(".") creates the directory itself together with any missing parents.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

QString savePicture(QWidget& widget, const QString& name) {
    QString path = picturePath(name);
    // The result of save() is not checked, so the path is returned even if nothing was written.
    widget.grab().save(path);
    return path;
}

} // namespace pellix::testing
