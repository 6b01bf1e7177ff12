#pragma once

#include "PellixDava/model/ToastPanel.hpp"
#include "PellixDava/ui/ToastWidget.hpp"

#include <QPointer>
#include <QPropertyAnimation>

#include <memory>

namespace pellix::app {

// The toast's own window on X11: frameless, above everything, placed where it is told, never
// focused and never in a task bar. See-through only where a compositor blends it; elsewhere
// the rounded corners are cut out of the window so that no black shows.
class QtToastPanel : public ToastPanel {
  public:
    QtToastPanel(bool translucent, const QIcon& icon);
    // Translucent when a compositor runs, with the application's icon.
    static std::unique_ptr<ToastPanel> make();

    Size show(const Toast& toast, std::function<void()> close) override;
    void setFrame(const Rect& frame) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void fadeTo(double target, Duration duration, std::function<void()> finished) override;
    void orderFront() override;
    void orderOut() override;

    ToastWidget& window() { return *window_; }

  private:
    void stopFade();

    bool translucent_;
    std::unique_ptr<ToastWidget> window_;
    QPointer<QPropertyAnimation> fade_;
};

} // namespace pellix::app
