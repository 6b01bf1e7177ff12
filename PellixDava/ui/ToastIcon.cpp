/*
 * Gives the toast its icon: the icon theme's entry under the bundle identifier, else the
 * application's window icon, and only when both are null an icon painted here. The painted icon is
 * drawn at three sizes and gathered in one QIcon, so a request for a size gets the nearest pixmap.
 */
#include "PellixDava/ui/ToastIcon.hpp"

#include "PellixDava/model/Identity.hpp"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pellix::app::ToastIcon {

namespace {

// A blue tile with an upward arrow: uploading, at a glance.
QPixmap drawn(int side) {
    QPixmap pixmap(side, side);
    // A QPixmap starts with undefined contents, which would show in the rounded-off corners
    // without this fill.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is a fraction of the side, so each size draws the same shape; at side 36
    // the corner radius is 36 × 0.22 = 7.92 pixels.
    const qreal s = side;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(0x4a, 0x9d, 0xff));
    fill.setColorAt(1, QColor(0x1f, 0x6f, 0xe0));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    painter.fillPath(tile, fill);

    QPainterPath arrow;
    arrow.moveTo(s * 0.50, s * 0.20);
    arrow.lineTo(s * 0.76, s * 0.48);
    arrow.lineTo(s * 0.60, s * 0.48);
    arrow.lineTo(s * 0.60, s * 0.72);
    arrow.lineTo(s * 0.40, s * 0.72);
    arrow.lineTo(s * 0.40, s * 0.48);
    arrow.lineTo(s * 0.24, s * 0.48);
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::white);
    painter.fillRect(QRectF(s * 0.26, s * 0.78, s * 0.48, s * 0.07), Qt::white);
    return pixmap;
}

} // namespace

QIcon icon() {
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(bundleIdentifier));
    if (!themed.isNull()) {
        return themed;
    }
    QIcon window = QGuiApplication::windowIcon();
    if (!window.isNull()) {
        return window;
    }
    QIcon fallback;
    // 36 is the toast's icon size, and 72 and 108 are its double and triple, so a display scaled
    // by 2 or 3 gets a pixmap drawn for it.
    for (const int side : {36, 72, 108}) {
        fallback.addPixmap(drawn(side));
    }
    return fallback;
}

} // namespace pellix::app::ToastIcon
