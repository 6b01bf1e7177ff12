#include "PellixDava/ui/Mark.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(Mark, SizeFollowsTheHeightWithHalvesRoundedAway) {
    struct Case {
        int height;
        QSize size;
    };
    // 44 × 14 / 56 = 11 exactly; × 17 = 13.36; × 2 = 1.57; × 7 = 5.5 rounds up.
    for (const auto& [height, size] : {Case{17, {13, 17}}, Case{56, {44, 56}}, Case{14, {11, 14}},
                                       Case{2, {2, 2}}, Case{7, {6, 7}}}) {
        EXPECT_EQ(Mark::menuBar(height), size) << height;
        const QImage image = Mark::image(height, Qt::black);
        EXPECT_EQ(image.size(), size) << height;
    }
}

TEST(Mark, AtFullSizeTheArtFillsTheImageExactly) {
    const QRectF bounds = Mark::path(56).boundingRect();
    EXPECT_NEAR(bounds.left(), 0, 1e-9);
    EXPECT_NEAR(bounds.top(), 0, 1e-9);
    EXPECT_NEAR(bounds.right(), 44, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 56, 1e-9);

    const QImage image = Mark::image(56, Qt::black);
    // Mid-left, mid-right, top and bottom edges are all ink, the rounded corners are not.
    for (const QPoint filled : {QPoint(0, 28), QPoint(43, 28), QPoint(10, 0), QPoint(30, 55)}) {
        EXPECT_EQ(alphaAt(image, filled.x(), filled.y()), 255) << filled.x() << "," << filled.y();
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(43, 0), QPoint(0, 55), QPoint(43, 55)}) {
        EXPECT_EQ(alphaAt(image, corner.x(), corner.y()), 0) << corner.x() << "," << corner.y();
    }
}

TEST(Mark, BodyIsFilledAndTheCutIsEmpty) {
    const QImage image = Mark::image(56, QColor(10, 20, 30));
    // Image point = art point − (10, 4) at this size.
    struct Case {
        QPoint art;
        bool filled;
    };
    for (const auto& [art, filled] : {
             Case{{20, 20}, true},  // upper-left piece
             Case{{46, 50}, true},  // lower-right piece
             Case{{32, 32}, false}, // middle of the band
             Case{{42, 8}, false},  // band near the top edge
             Case{{20, 58}, false}, // band near the bottom edge
         }) {
        const QPoint at = art - QPoint(10, 4);
        const QRgb pixel = image.pixel(at);
        EXPECT_EQ(qAlpha(pixel), filled ? 255 : 0) << art.x() << "," << art.y();
        if (filled) {
            EXPECT_EQ(QColor(pixel), QColor(10, 20, 30));
        }
    }
}

TEST(Mark, AtSeventeenTheOverhangingRightEdgeIsCutOff) {
    const QImage image = Mark::image(17, Qt::black);
    ASSERT_EQ(image.width(), 13);
    // The art is 13.36 wide: its last column is still solid ink in the image.
    EXPECT_EQ(alphaAt(image, 12, 8), 255);
    EXPECT_GT(Mark::path(17).boundingRect().right(), 13.3);
}

// Drawn from geometry at the device resolution: only pixels the outline passes through may be
// partly covered; every pixel wholly inside is solid and every pixel wholly outside is clear.
// A scaled bitmap would smear partial pixels beyond the outline.
TEST(Mark, StaysSharpAtEverySizeAndRatio) {
    for (const int height : {16, 17, 22, 24, 32}) {
        for (const double ratio : {1.0, 2.0}) {
            const QImage image = Mark::image(height, Qt::black, ratio);
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            EXPECT_EQ(image.height(), height * ratio);
            const QPainterPath outline = Mark::path(image.height());
            int partial = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRectF cell(x, y, 1, 1);
                    const int alpha = alphaAt(image, x, y);
                    if (outline.contains(cell)) {
                        ASSERT_GE(alpha, 250) << height << "@" << ratio << " " << x << "," << y;
                    } else if (!outline.intersects(cell)) {
                        ASSERT_LE(alpha, 5) << height << "@" << ratio << " " << x << "," << y;
                    } else if (alpha > 0 && alpha < 255) {
                        ++partial;
                    }
                }
            }
            EXPECT_GT(partial, 0) << "antialiased edges at " << height << "@" << ratio;
        }
    }
}

} // namespace
} // namespace pellix::app
