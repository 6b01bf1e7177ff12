#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace pellix::icon {

// The application's icon for menus and docks: the mark in white on a rounded square of a calm
// blue, so it reads on light and dark panels alike. Drawn on a square canvas of `side` units.
namespace AppIcon {

inline const QColor background{0x2b, 0x6c, 0xb0};
inline const QColor foreground{Qt::white};

// The rounded square behind the mark.
QPainterPath plate(double side);

// The mark, centred on the plate.
QPainterPath mark(double side);

// Both shapes as a transparent square image `side` pixels wide.
QImage image(int side);

} // namespace AppIcon

} // namespace pellix::icon
