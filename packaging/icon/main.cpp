// Writes the application's icon into a hicolor icon tree: the SVG and a PNG per size, all from
// the mark's geometry. Runs at build time, on the offscreen platform.
#include "AppIcon.hpp"
#include "SvgPath.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Succeeds only if the file opens, is truncated and every byte of the UTF-8 text goes out. A short
// write or a failed one (-1) does not equal the size and counts as failure.
bool writeText(const QString& fileName, const QString& text) {
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application is built, so that QGuiApplication takes the offscreen platform
    // and needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // The theme directory and the name are required. The sizes are optional, so with none only the
    // SVG is written.
    if (arguments.size() < 3) {
        std::fputs("usage: pellix-app-icon ICON_THEME_DIR NAME [SIZE...]\n", stderr);
        return 2;
    }
    namespace AppIcon = pellix::icon::AppIcon;
    const QDir theme(arguments.at(1));
    const QString& name = arguments.at(2);

    const QString scalable = theme.filePath("scalable/apps");
    const QString svg = scalable + '/' + name + ".svg";
    // The same 64 units as AppIcon's canvas, so the SVG keeps the drawing's geometry unscaled
    // (scale = 64 / 64 = 1).
    constexpr double side = 64;
    if (!QDir().mkpath(scalable) ||
        !writeText(svg, pellix::icon::SvgPath::document(
                            side, {{AppIcon::plate(side), AppIcon::background},
                                   {AppIcon::mark(side), AppIcon::foreground}}))) {
        std::fprintf(stderr, "pellix-app-icon: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    // The first size that fails ends the run with status 1, and the PNGs already written stay.
    for (const QString& sizeText : arguments.mid(3)) {
        // toInt gives 0 for text that is not a number, so "abc" fails the size check below; "48"
        // writes into 48x48/apps.
        const int size = sizeText.toInt();
        const QString folder = theme.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString png = folder + '/' + name + ".png";
        if (size <= 0 || !QDir().mkpath(folder) || !AppIcon::image(size).save(png, "PNG")) {
            std::fprintf(stderr, "pellix-app-icon: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
