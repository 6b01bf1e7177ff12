#pragma once

#include <QString>

class QWidget;

namespace pellix::testing {

// Saves what `widget` shows as build/<preset>/screenshots/<name>.png, for a person to look
// at; gives the file's path.
QString savePicture(QWidget& widget, const QString& name);

} // namespace pellix::testing
