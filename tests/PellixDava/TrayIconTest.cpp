#include "PellixDava/ui/TrayIcon.hpp"

#include "MenuRig.hpp"

#include "PellixDava/model/NoUpdater.hpp"
#include "PellixDava/ui/TrayPicture.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::TrayIcon;
using app::TrayPicture::square;

QImage drawn(TrayIcon& tray, int side = 22, double ratio = 1) {
    return tray.item()
        .icon()
        .pixmap(QSize(side, side), ratio)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class TrayIconTest : public ::testing::Test, public MenuRig {
  protected:
    TrayIconTest() {
        model = makeModel();
        content = std::make_unique<app::MenuContent>(*model, updater, clock, [] {});
        tray = std::make_unique<TrayIcon>(*model, *content);
    }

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
    answerUploadOf("shot.png");
    model->uploadClipboard();
    queue.runWork();
    struct Step {
        double fraction;
        QString badge;
    };
    for (const auto& [fraction, badge] : {Step{0.004, "0%"}, Step{0.575, "57%"}, Step{1.0, "…"}}) {
        session->progress(fraction);
        queue.queue.runUntilIdle();
        settle();
        EXPECT_EQ(tray->item().toolTip(), badge);
        EXPECT_EQ(drawn(*tray), square(22, 1, ink, badge)) << badge.toStdString();
    }

    queue.finish();
    settle();
    EXPECT_EQ(tray->item().toolTip(), "Pellix Dava");
    EXPECT_EQ(drawn(*tray), square(22, 1, ink));
}

TEST_F(TrayIconTest, FollowsThePalettesTextColour) {
    const QPalette before = QApplication::palette();
    for (const QColor text : {QColor(Qt::white), QColor(20, 20, 20)}) {
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        settle();
        EXPECT_EQ(drawn(*tray), square(22, 1, text)) << text.name().toStdString();
    }
    QApplication::setPalette(before);
}

TEST_F(TrayIconTest, ALeftClickDropsTheSameMenuAsARightClick) {
    EXPECT_EQ(tray->item().contextMenu(), &content->menu());
    emit tray->item().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(content->menu().isVisible());
    content->menu().hide();
}

} // namespace
} // namespace pellix::testing
