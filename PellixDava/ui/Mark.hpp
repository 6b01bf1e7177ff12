#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSize>

class QPainter;

namespace pellix::app {

// The application's mark: a rounded rectangle cut in two by a slanted band, drawn from its
// geometry at whatever size is asked for.
namespace Mark {

// Art units of the drawing: the box spans x 10..54 and y 4..60, y growing downward.
inline constexpr double artLeft = 10;
inline constexpr double artTop = 4;
inline constexpr double artWidth = 44;
inline constexpr double artHeight = 56;

// Body minus cut in art units, nonzero winding.
QPainterPath art();

// The art scaled uniformly so that the box is `height` tall, its top-left corner at `origin`.
QPainterPath path(double height, QPointF origin = {});

// The size of the mark as an image `height` tall: the width is 44 × height / 56, rounded to
// the nearest whole unit, halves away from zero. The scaled art is a little wider than that
// at some heights; what lies beyond the right edge is cut off.
QSize menuBar(int height);

// Fills the mark `height` tall at `origin` in `colour`, antialiased.
void paint(QPainter& painter, double height, QPointF origin, const QColor& colour);

// The mark as a transparent image of menuBar(height) logical pixels at `devicePixelRatio`,
// drawn at the device resolution so edges stay sharp.
QImage image(int height, const QColor& colour, double devicePixelRatio = 1);

} // namespace Mark

} // namespace pellix::app
