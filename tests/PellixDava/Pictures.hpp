#pragma once

#include <QString>

class QWidget;

namespace pellix::testing {

// Where a picture for a person to look at goes: build/<preset>/screenshots/<name>.png, the
// folder made if need be.
QString picturePath(const QString& name);
// Saves what `widget` shows there; gives the file's path.
QString savePicture(QWidget& widget, const QString& name);

} // namespace pellix::testing
