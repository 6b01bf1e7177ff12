#pragma once

#include "PellixDava/model/ToastPanel.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

// A toast panel on the fake main queue's virtual time. Fades move the alpha linearly, as a
// screen would show it, and every fade reports its end at its own moment, even one replaced
// by a newer fade: the harshest thing a real panel may do.
class FakeToastPanel : public app::ToastPanel {
  public:
    // The size given for a toast: a fixed width, and a height that grows with each
    // started block of `charsPerLine` characters of the detail.
    static constexpr double width = 340;
    static constexpr double lineHeight = 15;
    static constexpr std::size_t charsPerLine = 40;

    explicit FakeToastPanel(FakeMainQueue& queue) : queue_(queue) {}

    app::Size show(const app::Toast& toast, std::function<void()> close) override;
    void setFrame(const app::Rect& frame) override { frame_ = frame; }
    double alpha() const override;
    void setAlpha(double alpha) override;
    void fadeTo(double target, Duration duration, std::function<void()> finished) override;
    void orderFront() override { onScreen_ = true; }
    void orderOut() override { onScreen_ = false; }

    // A click on the toast.
    void click() const;

    const std::optional<app::Toast>& toast() const { return toast_; }
    const app::Rect& frame() const { return frame_; }
    bool onScreen() const { return onScreen_; }
    // Each fade as "to 1 over 0.18 s at 2.00 s".
    const std::vector<std::string>& fades() const { return fades_; }

  private:
    struct Fade {
        double from = 0;
        double to = 0;
        Duration start{};
        Duration duration{};
    };

    FakeMainQueue& queue_;
    std::optional<app::Toast> toast_;
    std::function<void()> close_;
    app::Rect frame_;
    bool onScreen_ = false;
    double alpha_ = 1;
    std::optional<Fade> fade_;
    std::vector<std::string> fades_;
};

} // namespace pellix::testing
