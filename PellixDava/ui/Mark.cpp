/*
 * Builds the mark's outline once in fixed art units, then scales it for painting or for images.
 * art subtracts a slanted band from a rounded box. path maps the result with one uniform scale.
 * image sizes itself with menuBar, paints at device pixels and records the ratio so that Qt shows
 * it at its logical size.
 */
#include "PellixDava/ui/Mark.hpp"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace pellix::app::Mark {

QPainterPath art() {
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRoundedRect(QRectF(artLeft, artTop, artWidth, artHeight), 9, 9);

    // A band 10 units wide leaning from lower left to upper right, overshooting the box at
    // both ends so the two pieces come apart cleanly.
    QPainterPath cut;
    cut.setFillRule(Qt::WindingFill);
    cut.addPolygon(QPolygonF({{15.5, 66}, {25.5, 66}, {48.5, -2}, {38.5, -2}}));
    cut.closeSubpath();

    QPainterPath mark = body.subtracted(cut);
    mark.setFillRule(Qt::WindingFill);
    return mark;
}

QPainterPath path(double height, QPointF origin) {
    const double scale = height / artHeight;
    const QTransform transform = QTransform::fromTranslate(origin.x(), origin.y())
                                     .scale(scale, scale)
                                     .translate(-artLeft, -artTop);
    // Points are first moved so the box's corner sits at 0,0, then scaled, then placed at origin.
    // With height 28 the scale is 0.5: the art point (10,4) lands on origin and (54,60) lands on
    // origin plus (22,28).
    QPainterPath scaled = transform.map(art());
    scaled.setFillRule(Qt::WindingFill);
    return scaled;
}

QSize menuBar(int height) {
    // std::round rounds halves away from zero.
    const auto width = std::lround(artWidth * height / artHeight);
    return {static_cast<int>(width), height};
}

void paint(QPainter& painter, double height, QPointF origin, const QColor& colour) {
    const QPainterPath outline = path(height, origin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(outline);
    painter.restore();
}

QImage image(int height, const QColor& colour, double devicePixelRatio) {
    const QSize logical = menuBar(height);
    const QSize device(static_cast<int>(std::lround(logical.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(logical.height() * devicePixelRatio)));
    QImage result(device, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // Drawn at device height from the top-left corner. Height 22 at ratio 2 gives a 34 × 44
        // image with the mark 44 tall.
        paint(painter, device.height(), {}, colour);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace pellix::app::Mark
