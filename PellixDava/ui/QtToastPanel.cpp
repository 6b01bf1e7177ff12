#include "PellixDava/ui/QtToastPanel.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include "PellixDava/platform/x11/Compositor.hpp"
#include "PellixDava/ui/ToastIcon.hpp"

#include <cmath>

namespace pellix::app {

QtToastPanel::QtToastPanel(bool translucent, const QIcon& icon)
    : translucent_(translucent), window_(std::make_unique<ToastWidget>(icon)) {
    // A tool tip window is left alone by the window manager: no frame, no focus, no task bar
    // entry, and exactly the place it asks for.
    window_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    window_->setAttribute(Qt::WA_TranslucentBackground, translucent);
    window_->setAttribute(Qt::WA_NoSystemBackground, translucent);
    window_->setWindowTitle(shown(Texts::appName));
    window_->setTranslucent(translucent);
}

std::unique_ptr<ToastPanel> QtToastPanel::make() {
    return std::make_unique<QtToastPanel>(x11::compositorRunning(), ToastIcon::icon());
}

Size QtToastPanel::show(const Toast& toast, std::function<void()> close) {
    window_->setToast(toast);
    window_->setOnClick(std::move(close));
    const QSize size = window_->fittingSize();
    return {static_cast<double>(size.width()), static_cast<double>(size.height())};
}

void QtToastPanel::setFrame(const Rect& frame) {
    window_->setGeometry(
        static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
        static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
    if (!translucent_) {
        window_->setMask(window_->cardRegion());
    }
}

double QtToastPanel::alpha() const {
    return window_->windowOpacity();
}

void QtToastPanel::setAlpha(double alpha) {
    stopFade();
    window_->setWindowOpacity(alpha);
}

void QtToastPanel::fadeTo(double target, Duration duration, std::function<void()> finished) {
    stopFade();
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(target);
    fade->setDuration(static_cast<int>(std::lround(duration.count() * 1000)));
    // Only a fade that runs to its end reports it; a replaced one is stopped quietly.
    QObject::connect(fade, &QAbstractAnimation::finished, fade, [finished = std::move(finished)] {
        if (finished) {
            finished();
        }
    });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void QtToastPanel::orderFront() {
    window_->show();
    window_->raise();
}

void QtToastPanel::orderOut() {
    stopFade();
    window_->hide();
}

void QtToastPanel::stopFade() {
    if (fade_) {
        // Stopping deletes it later (DeleteWhenStopped), so this is safe inside its own end.
        fade_->stop();
    }
}

} // namespace pellix::app
