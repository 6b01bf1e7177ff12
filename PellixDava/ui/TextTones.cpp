#include "PellixDava/ui/TextTones.hpp"

namespace pellix::app::TextTones {

namespace {

bool dark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor secondary(const QPalette& palette) {
    // See-through text keeps the theme's hue and dims the same on light and dark windows.
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.62f);
    return text;
}

QColor good(const QPalette& palette) {
    return dark(palette) ? QColor(0x4c, 0xc2, 0x6a) : QColor(0x1a, 0x7f, 0x37);
}

QColor bad(const QPalette& palette) {
    return dark(palette) ? QColor(0xff, 0x9f, 0x43) : QColor(0xb3, 0x5a, 0x00);
}

} // namespace pellix::app::TextTones
