#include "AppIcon.hpp"

#include "PellixDava/ui/Mark.hpp"

#include <QPainter>
#include <QTransform>

namespace pellix::icon::AppIcon {

namespace {

// Proportions on a 64-unit canvas: a small margin round the plate, the usual for app icons
// of the freedesktop theme, and the mark a little over half the plate's height.
constexpr double canvas = 64;
constexpr double margin = 4;
constexpr double radius = 13;
constexpr double markHeight = 36;

} // namespace

QPainterPath plate(double side) {
    const double scale = side / canvas;
    QPainterPath path;
    path.addRoundedRect(QRectF(margin, margin, canvas - 2 * margin, canvas - 2 * margin), radius,
                        radius);
    return QTransform::fromScale(scale, scale).map(path);
}

QPainterPath mark(double side) {
    const double scale = side / canvas;
    const double width = app::Mark::artWidth * markHeight / app::Mark::artHeight;
    const QPointF origin((canvas - width) / 2, (canvas - markHeight) / 2);
    return app::Mark::path(markHeight * scale, origin * scale);
}

QImage image(int side) {
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(plate(side), background);
    painter.fillPath(mark(side), foreground);
    return result;
}

} // namespace pellix::icon::AppIcon
