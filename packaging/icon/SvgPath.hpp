#pragma once

#include <QPainterPath>
#include <QString>

namespace pellix::icon {

// SVG text for painter paths, written from the path's own elements so the drawing and the
// image rendered from it share one geometry.
namespace SvgPath {

// The path as the value of an SVG `d` attribute: M, L and C commands, each subpath closed.
QString data(const QPainterPath& path);

// A whole SVG document `side` units square filling each path with its colour, in order.
QString document(double side, const QList<std::pair<QPainterPath, QColor>>& layers);

} // namespace SvgPath

} // namespace pellix::icon
