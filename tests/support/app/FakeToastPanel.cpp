/*
 * Toast panel that keeps its current fade as endpoints, start time and duration, and works out
 * alpha from the fake queue's clock whenever asked. Each fadeTo records a text line and schedules
 * its finished callback as a queue timer that nothing cancels.
 */
#include "tests/support/app/FakeToastPanel.hpp"

#include <algorithm>
#include <cstdio>

namespace pellix::testing {

app::Size FakeToastPanel::show(const app::Toast& toast, std::function<void()> close) {
    toast_ = toast;
    close_ = std::move(close);
    // At least one line, plus one per started block of charsPerLine detail characters. For
    // example, 41 characters give 2 lines and a height of 80.
    const std::size_t lines =
        std::max<std::size_t>(1, (toast.detail.size() + charsPerLine - 1) / charsPerLine);
    return {width, 50 + lineHeight * static_cast<double>(lines)};
}

double FakeToastPanel::alpha() const {
    if (!fade_) {
        return alpha_;
    }
    // Progress is elapsed virtual time over the duration, clamped to 0..1. A fade from 0 to 1 over
    // 2 s reads 0.25 after 0.5 s.
    const double progress = std::clamp((queue_.now() - fade_->start) / fade_->duration, 0.0, 1.0);
    return fade_->from + (fade_->to - fade_->from) * progress;
}

void FakeToastPanel::setAlpha(double alpha) {
    fade_.reset();
    alpha_ = alpha;
}

void FakeToastPanel::fadeTo(double target, Duration duration, std::function<void()> finished) {
    char line[64];
    std::snprintf(line, sizeof line, "to %g over %g s at %.2f s", target, duration.count(),
                  queue_.now().count());
    fades_.emplace_back(line);

    // Starts from the current alpha, which may be partway through an earlier fade, so a replacing
    // fade continues from where that one was.
    const double from = alpha();
    fade_ = Fade{from, target, queue_.now(), duration};
    alpha_ = target;
    queue_.after(duration, [finished = std::move(finished)] {
        if (finished) {
            finished();
        }
    });
}

void FakeToastPanel::click() const {
    if (close_) {
        close_();
    }
}

} // namespace pellix::testing
