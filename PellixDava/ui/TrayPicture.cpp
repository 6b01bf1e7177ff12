#include "PellixDava/ui/TrayPicture.hpp"

#include "PellixDava/ui/Mark.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace pellix::app::TrayPicture {

namespace {

// The mark keeps the proportion it has in a menu bar: 17 units tall in a 22-unit bar.
constexpr double markShare = 17.0 / 22.0;

void paintMark(QPainter& painter, int side, const QColor& colour) {
    const double height = std::round(side * markShare);
    const double width = Mark::artWidth * height / Mark::artHeight;
    // Whole-pixel offsets keep the straight edges on the pixel grid.
    const QPointF origin(std::round((side - width) / 2), std::floor((side - height) / 2));
    Mark::paint(painter, height, origin, colour);
}

// Three characters in a square come out small; narrowing the glyphs lets them stand taller.
constexpr double narrowing = 0.78;

// Bold fixed-pitch digits, as large as the widest badge allows, so the text neither jumps
// nor changes size as the percentage grows.
QFont badgeFont(int side) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    const QString widest = QStringLiteral("00%");
    // A clear pixel on each side (more on large squares) for the antialiased fringe.
    const int room = side - 2 * std::max(1, side / 16);
    for (int pixels = side; pixels > 4; --pixels) {
        font.setPixelSize(pixels);
        const QRectF ink = QFontMetricsF(font).tightBoundingRect(widest);
        if (ink.width() * narrowing <= room && ink.height() <= room) {
            break;
        }
    }
    return font;
}

void paintBadge(QPainter& painter, int side, const QColor& colour, const QString& badge) {
    const QFont font = badgeFont(side);
    const QFontMetricsF metrics(font);
    // Digits sit centred; the ellipsis shares their baseline.
    const QRectF digits = metrics.tightBoundingRect(QStringLiteral("0"));
    const QRectF ink = metrics.tightBoundingRect(badge);
    const double baseline = std::round((side - digits.height()) / 2 - digits.top());
    const double left = (side - ink.width() * narrowing) / 2 - ink.left() * narrowing;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(colour);
    painter.scale(narrowing, 1);
    painter.drawText(QPointF(left / narrowing, baseline), badge);
    painter.restore();
}

} // namespace

QImage square(int side, double devicePixelRatio, const QColor& colour, const QString& badge) {
    const int device = static_cast<int>(std::lround(side * devicePixelRatio));
    QImage result(device, device, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        if (badge.isEmpty()) {
            paintMark(painter, device, colour);
        } else {
            paintBadge(painter, device, colour, badge);
        }
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const QColor& colour, const QString& badge) {
    QIcon result;
    for (const double ratio : {1.0, 2.0}) {
        for (const int side : sides) {
            result.addPixmap(QPixmap::fromImage(square(side, ratio, colour, badge)));
        }
    }
    return result;
}

} // namespace pellix::app::TrayPicture
