#include "PellixDava/ui/SettingsWindow.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

namespace pellix::app {

SettingsWindow::SettingsWindow(Model& model, std::filesystem::path keyFile, const Screens& screens)
    : model_(model), keyFile_(std::move(keyFile)), screens_(screens) {}

void SettingsWindow::show() {
    if (!window_) {
        window_ = std::make_unique<SettingsView>(model_, keyFile_);
        // A title and a close button: no minimising, no maximising, no resizing.
        window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
        window_->setWindowTitle(shown(Texts::settingsTitle));
        // Made now (asking for its id makes it), the window knows its frame before it is
        // centred, where the platform can tell.
        window_->winId();
    }
    centre();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindow::centre() {
    const auto screen = screenUnderPointer(screens_);
    if (!screen) {
        return;
    }
    const Rect& area = screen->available;
    // The frame, title bar included, once the window has been on screen; its inside before.
    const QSize size = window_->frameGeometry().size();
    window_->move(static_cast<int>(area.x + (area.width - size.width()) / 2),
                  static_cast<int>(area.y + (area.height - size.height()) / 2));
}

} // namespace pellix::app
