#pragma once

#include <QColor>
#include <QPalette>

// Text colours beside the palette's own, chosen to read on its window colour, light or dark.
namespace pellix::app::TextTones {

// The window's text colour, dimmed.
QColor secondary(const QPalette& palette);
// A green for what went well.
QColor good(const QPalette& palette);
// An orange for what went wrong.
QColor bad(const QPalette& palette);

} // namespace pellix::app::TextTones
