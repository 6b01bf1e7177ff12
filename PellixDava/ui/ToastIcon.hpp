#pragma once

#include <QIcon>

namespace pellix::app::ToastIcon {

// The application's icon from the icon theme, else the application's window icon, else a
// drawn stand-in, so a toast never shows an empty square.
QIcon icon();

} // namespace pellix::app::ToastIcon
