#pragma once

#include <QPixmap>

namespace pellix::app::WarningSign {

// A filled orange triangle with a white exclamation mark, `height` logical pixels tall.
QPixmap pixmap(int height, qreal devicePixelRatio);

} // namespace pellix::app::WarningSign
