#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <array>

namespace pellix::app {

// What the tray item shows: the mark, or while an upload runs its badge text, centred in a
// square and drawn in the panel's text colour.
namespace TrayPicture {

// The sizes panels ask for, each also provided at device-pixel-ratio 2.
inline constexpr std::array<int, 4> sides{16, 22, 24, 32};

// One square `side` logical pixels wide at `devicePixelRatio`, drawn at device resolution.
// An empty badge draws the mark.
QImage square(int side, double devicePixelRatio, const QColor& colour, const QString& badge = {});

// Every size of `sides` at ratios 1 and 2.
QIcon icon(const QColor& colour, const QString& badge = {});

} // namespace TrayPicture

} // namespace pellix::app
