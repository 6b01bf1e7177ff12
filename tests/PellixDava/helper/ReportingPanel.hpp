#pragma once

#include "PellixDava/ui/QtToastPanel.hpp"

#include <memory>

namespace pellix::testing {

// The X11 toast panel, telling the test on standard output when the toast is on screen
// ("shown WINDOW X Y WIDTH HEIGHT") and when it has gone ("hidden", then the helper ends).
class ReportingPanel : public app::ToastPanel {
  public:
    ReportingPanel();

    app::Size show(const app::Toast& toast, std::function<void()> close) override;
    void setFrame(const app::Rect& frame) override { panel_.setFrame(frame); }
    double alpha() const override { return panel_.alpha(); }
    void setAlpha(double alpha) override { panel_.setAlpha(alpha); }
    void fadeTo(double target, Duration duration, std::function<void()> finished) override {
        panel_.fadeTo(target, duration, std::move(finished));
    }
    void orderFront() override;
    void orderOut() override;

  private:
    app::QtToastPanel panel_;
};

} // namespace pellix::testing
