#pragma once

#include "PellixDava/model/MoveAlert.hpp"

#include <QMessageBox>

#include <memory>

namespace pellix::app {

// The move's alerts as message boxes: the application's icon (or the warning sign), the
// buttons in the order given with the first as default and the last for Escape, and the
// check box below them. Shown raised and active, so that it comes in front of what the user
// was doing.
class QtMoveAlert final : public MoveAlert {
  public:
    Answer run(const Request& request) override;

    // The box run() shows, not yet shown.
    static std::unique_ptr<QMessageBox> box(const Request& request);
};

} // namespace pellix::app
