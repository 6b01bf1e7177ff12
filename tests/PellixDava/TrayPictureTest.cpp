/*
 * Checks TrayPicture's drawings at every size in TrayPicture::sides and at device ratios 1 and 2.
 * The mark must be centred, fill most of the height, and have crisp, fully opaque straight edges.
 * Percentage badges must fit inside the square at one digit height, and the ellipsis must sit on
 * the digits' baseline. The icon must carry a pixmap drawn for each size and ratio.
 */
#include "PellixDava/ui/TrayPicture.hpp"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

// The smallest rectangle holding every pixel with any ink.
QRect inkBounds(const QImage& image) {
    // A null QRect unions to the first inked pixel's rectangle; with no ink at all, the result
    // stays null.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

TEST(TrayPicture, MarkIsCentredAndOnThePixelGridAtEverySize) {
    for (const int side : TrayPicture::sides) {
        for (const double ratio : {1.0, 2.0}) {
            const QImage image = TrayPicture::square(side, ratio, QColor(200, 210, 220));
            const QString at = QStringLiteral("%1@%2").arg(side).arg(ratio);
            ASSERT_EQ(image.size(), QSize(side * ratio, side * ratio)) << at.toStdString();
            EXPECT_EQ(image.devicePixelRatio(), ratio);

            const QRect ink = inkBounds(image);
            // Compares the left margin with the right one, within one pixel; right() is inclusive,
            // so the right margin is width-1-right.
            EXPECT_LE(std::abs(ink.left() - (image.width() - 1 - ink.right())), 1)
                << at.toStdString();
            EXPECT_LE(std::abs(ink.top() - (image.height() - 1 - ink.bottom())), 1)
                << at.toStdString();
            // Ink covers more than 70% of the height.
            EXPECT_GT(ink.height(), image.height() * 0.7) << at.toStdString();

            // The straight left and top edges fall on pixel boundaries: solid right at the
            // edge, nothing before it.
            const int middleRow = ink.top() + ink.height() / 2;
            // Full alpha at the outermost ink column means the edge is not blurred across two
            // pixels.
            EXPECT_EQ(qAlpha(image.pixel(ink.left(), middleRow)), 255) << at.toStdString();
            const int nearLeft = ink.left() + ink.width() / 4;
            EXPECT_EQ(qAlpha(image.pixel(nearLeft, ink.top())), 255) << at.toStdString();
            EXPECT_EQ(QColor(image.pixel(nearLeft, ink.top())), QColor(200, 210, 220));
        }
    }
}

TEST(TrayPicture, BadgeFitsTheSquareAndKeepsOneSizeAsItGrows) {
    for (const int side : TrayPicture::sides) {
        int digitHeight = -1;
        for (const QString& badge :
             {QStringLiteral("0%"), QStringLiteral("57%"), QStringLiteral("99%")}) {
            const QImage image = TrayPicture::square(side, 1, Qt::black, badge);
            const QRect ink = inkBounds(image);
            const std::string at = QStringLiteral("%1 at %2").arg(badge).arg(side).toStdString();
            ASSERT_TRUE(image.rect().contains(ink)) << at;
            // A clear column is left on each side of the badge.
            EXPECT_GT(ink.left(), 0) << at;
            EXPECT_LT(ink.right(), side - 1) << at;
            if (digitHeight < 0) {
                digitHeight = ink.height();
            }
            // The first badge sets the height that later ones must match within a pixel, so a
            // third character does not shrink the digits.
            EXPECT_LE(std::abs(ink.height() - digitHeight), 1) << at;
            if (badge.size() == 3) {
                EXPECT_GE(ink.width(), side * 0.7) << at;
            }
        }
        // Readable: the digits stand well over a third of the square.
        EXPECT_GE(digitHeight, side * 0.35) << side;
    }
}

TEST(TrayPicture, EllipsisSitsOnTheDigitsBaseline) {
    const QImage digits = TrayPicture::square(22, 1, Qt::black, QStringLiteral("57%"));
    const QImage ellipsis = TrayPicture::square(22, 1, Qt::black, QStringLiteral("…"));
    const QRect dots = inkBounds(ellipsis);
    ASSERT_FALSE(dots.isEmpty());
    EXPECT_LE(std::abs(dots.bottom() - inkBounds(digits).bottom()), 1);
    // 11 is the middle of the 22-pixel square.
    EXPECT_LE(std::abs(dots.center().x() - 11), 1);
}

TEST(TrayPicture, IconCarriesEverySizeDrawnAtItsOwnResolution) {
    const QIcon icon = TrayPicture::icon(Qt::white);
    for (const int side : TrayPicture::sides) {
        for (const double ratio : {1.0, 2.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            // Each pixmap must equal a fresh square drawn at that ratio, not a scaled copy of
            // another size.
            EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      TrayPicture::square(side, ratio, Qt::white))
                << side << "@" << ratio;
        }
    }
}

} // namespace
} // namespace pellix::app
