/*
 * Tests TrayIcon's item against TrayPicture's drawing. When idle it shows the mark in the
 * palette's text colour, with the app name as tooltip. During an upload it shows a percentage
 * badge that follows progress, and a left click drops the same menu as a right click. The fixture
 * builds a model from ModelRig, then a MenuContent over it, then the tray, in that order since
 * each takes the one before.
 */
#include "PellixDava/ui/TrayIcon.hpp"

#include "Pictures.hpp"

#include "PellixDava/model/NoUpdater.hpp"
#include "PellixDava/ui/TrayPicture.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::TrayIcon;
using app::TrayPicture::square;

// Renders the icon at a side and device ratio, converted to one pixel format so images compare
// pixel by pixel.
QImage drawn(TrayIcon& tray, int side = 22, double ratio = 1) {
    return tray.item()
        .icon()
        .pixmap(QSize(side, side), ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The item at its size on a strip of panel, then magnified to show every pixel, saved for a
// person to look at.
void picture(TrayIcon& tray, const QColor& panel, const QString& name) {
    constexpr int side = 22;
    constexpr int zoom = 8;
    const QImage icon = drawn(tray, side);
    // Room for the icon at 8,8, a gap, and the eightfold copy, plus margins: 22*9+24 = 222 wide,
    // 22*8+16 = 192 high.
    QImage strip(side * (zoom + 1) + 24, side * zoom + 16, QImage::Format_ARGB32_Premultiplied);
    strip.fill(panel);
    QPainter painter(&strip);
    painter.drawImage(8, 8, icon);
    painter.drawImage(QRect(side + 16, 8, side * zoom, side * zoom), icon);
    painter.end();
    strip.save(picturePath(name));
}

class TrayIconTest : public ::testing::Test, public ModelRig {
  protected:
    TrayIconTest() {
        model = startModel();
        content = std::make_unique<app::MenuContent>(*model, updater, clock, [] {});
        tray = std::make_unique<TrayIcon>(*model, *content);
    }

    // Runs posted events once, so palette changes and model updates reach the icon.
    static void settle() { QCoreApplication::processEvents(); }

    app::NoUpdater updater;
    std::shared_ptr<app::Model> model;
    std::unique_ptr<app::MenuContent> content;
    std::unique_ptr<TrayIcon> tray;
};

TEST_F(TrayIconTest, ShowsTheMarkWhenIdleAndTheBadgeWhileUploading) {
    const QColor ink = TrayIcon::inkColour();
    EXPECT_EQ(drawn(*tray), square(22, 1, ink));
    EXPECT_EQ(drawn(*tray, 16, 2), square(16, 2, ink));
    EXPECT_EQ(tray->item().toolTip(), "Pellix Dava");

    pasteboard.representations["image/png"] = "picture";
    server.respond(201, filesAnswer({"shot.png"}));
    // While the upload is on its way, after each progress report.
    int looked = 0;
    // Runs inside the upload's POST, so the checks see the icon while the upload is still under
    // way; other requests are let through.
    session->beforeRequest = [&](const HttpRequest& request) {
        if (request.method != "POST") {
            return;
        }
        struct Step {
            double fraction;
            QString badge;
        };
        for (const auto& [fraction, badge] :
             {Step{0.004, "0%"}, Step{0.575, "57%"}, Step{1.0, "…"}}) {
            session->lastProgress(fraction);
            queue.runUntilIdle();
            settle();
            ++looked;
            EXPECT_EQ(tray->item().toolTip(), badge);
            EXPECT_EQ(drawn(*tray), square(22, 1, ink, badge)) << badge.toStdString();
            if (badge == "57%") {
                picture(*tray, QColor(0xf2, 0xf2, 0xf2), QStringLiteral("tray-badge"));
            }
        }
    };
    model->uploadClipboard();
    queue.runUntilIdle();
    // All three steps were checked, so the POST really ran.
    EXPECT_EQ(looked, 3);
    settle();
    // After the upload ends, the name and the plain mark come back.
    EXPECT_EQ(tray->item().toolTip(), "Pellix Dava");
    EXPECT_EQ(drawn(*tray), square(22, 1, ink));
}

TEST_F(TrayIconTest, FollowsThePalettesTextColour) {
    const QPalette before = QApplication::palette();
    struct Case {
        QColor text;
        QColor panel;
        const char* picture;
    };
    for (const auto& [text, panel, name] :
         {Case{QColor(0xee, 0xee, 0xee), QColor(0x2b, 0x2b, 0x2b), "tray-dark"},
          Case{QColor(0x20, 0x20, 0x20), QColor(0xf2, 0xf2, 0xf2), "tray-light"}}) {
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, text);
        // The icon follows the application palette's WindowText colour; the old palette is put
        // back after the loop.
        QApplication::setPalette(palette);
        settle();
        EXPECT_EQ(drawn(*tray), square(22, 1, text)) << name;
        picture(*tray, panel, QString::fromLatin1(name));
    }
    QApplication::setPalette(before);
}

TEST_F(TrayIconTest, ALeftClickDropsTheSameMenuAsARightClick) {
    EXPECT_EQ(tray->item().contextMenu(), &content->menu());
    // Emitting activated with Trigger stands for a left click.
    emit tray->item().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(content->menu().isVisible());
    content->menu().hide();
}

} // namespace
} // namespace pellix::testing
