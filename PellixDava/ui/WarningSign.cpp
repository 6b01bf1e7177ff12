#include "PellixDava/ui/WarningSign.hpp"

#include <QPainter>
#include <QPainterPath>

namespace pellix::app::WarningSign {

QPixmap pixmap(int height, qreal devicePixelRatio) {
    const qreal h = height;
    const qreal w = h * 1.12;
    QPixmap pixmap(QSize(qCeil(w * devicePixelRatio), qCeil(h * devicePixelRatio)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Round the triangle's corners by stroking it with a thick round-joined pen of the
    // fill colour; the inset keeps the stroke inside the pixmap.
    const qreal round = h * 0.16;
    QPainterPath triangle;
    triangle.moveTo(w / 2, round / 2 + 0.5);
    triangle.lineTo(w - round / 2 - 0.25, h - round / 2 - 0.25);
    triangle.lineTo(round / 2 + 0.25, h - round / 2 - 0.25);
    triangle.closeSubpath();
    const QColor orange(0xff, 0x95, 0x00);
    painter.setPen(QPen(orange, round, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(orange);
    painter.drawPath(triangle);

    // The exclamation mark: a bar that narrows downward, then a dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal bar = h * 0.14;
    const qreal top = h * 0.30;
    const qreal barBottom = h * 0.66;
    painter.drawRoundedRect(QRectF(w / 2 - bar / 2, top, bar, barBottom - top), bar / 2, bar / 2);
    const qreal dot = h * 0.15;
    painter.drawEllipse(QRectF(w / 2 - dot / 2, h * 0.73, dot, dot));
    return pixmap;
}

} // namespace pellix::app::WarningSign
