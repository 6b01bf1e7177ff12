// Draws the tray item and its menu to PNG files, so a person can look at them:
//   PellixMenuPictures DIRECTORY
// writes tray-light.png and tray-dark.png (the mark on a light and a dark panel, at 22 px and
// magnified), tray-badge.png (the badge during an upload), menu-three-uploads.png,
// menu-upload-submenu.png and menu-uploading.png. Runs on any Qt platform, offscreen too.
#include "tests/PellixDava/MenuRig.hpp"

#include "PellixDava/model/NoUpdater.hpp"
#include "PellixDava/ui/MenuContent.hpp"
#include "PellixDava/ui/TrayPicture.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

namespace {

using namespace pellix;

// A strip of panel with the item at its real size, then the same magnified.
QImage panelStrip(const QColor& panel, const QColor& ink, const QStringList& badges) {
    constexpr int side = 22;
    constexpr int zoom = 8;
    const int count = static_cast<int>(badges.size());
    QImage strip(count * (side + side * zoom + 24) + 8, side * zoom + 16,
                 QImage::Format_ARGB32_Premultiplied);
    strip.fill(panel);
    QPainter painter(&strip);
    int x = 8;
    for (const QString& badge : badges) {
        const QImage icon = app::TrayPicture::square(side, 1, ink, badge);
        painter.drawImage(x, 8, icon);
        x += side + 8;
        // Nearest-neighbour magnification, to see every pixel.
        painter.drawImage(QRect(x, 8, side * zoom, side * zoom), icon);
        x += side * zoom + 16;
    }
    return strip;
}

bool save(const QImage& image, const QDir& directory, const QString& name) {
    const QString path = directory.filePath(name);
    const bool saved = image.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

QImage shown(QMenu& menu) {
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    QImage picture = menu.grab().toImage();
    menu.hide();
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: PellixMenuPictures DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(directory.path());
    bool saved = true;

    saved &= save(panelStrip(QColor(0xf2, 0xf2, 0xf2), QColor(0x20, 0x20, 0x20), {QString()}),
                  directory, QStringLiteral("tray-light.png"));
    saved &= save(panelStrip(QColor(0x2b, 0x2b, 0x2b), QColor(0xee, 0xee, 0xee), {QString()}),
                  directory, QStringLiteral("tray-dark.png"));
    saved &= save(panelStrip(QColor(0x2b, 0x2b, 0x2b), QColor(0xee, 0xee, 0xee),
                             {QStringLiteral("5%"), QStringLiteral("57%"), QStringLiteral("…")}),
                  directory, QStringLiteral("tray-badge.png"));

    testing::MenuRig rig;
    rig.store().setHistory(rig.threeUploads());
    rig.store().setKey("plx_pictures");
    rig.loginItem.current = app::LoginItem::Status::enabled;
    const auto model = rig.makeModel();
    app::NoUpdater updater;
    app::MenuContent content(*model, updater, rig.clock, [] {});

    saved &= save(shown(content.menu()), directory, QStringLiteral("menu-three-uploads.png"));
    QMenu* first = content.menu().actions()[2]->menu();
    saved &= save(shown(*first), directory, QStringLiteral("menu-upload-submenu.png"));

    rig.pasteboard.representations["image/png"] = "picture";
    rig.answerUploadOf("shot.png");
    model->uploadClipboard();
    rig.queue.runWork();
    rig.session->progress(0.575);
    rig.queue.queue.runUntilIdle();
    QApplication::processEvents();
    saved &= save(shown(content.menu()), directory, QStringLiteral("menu-uploading.png"));
    return saved ? 0 : 1;
}
