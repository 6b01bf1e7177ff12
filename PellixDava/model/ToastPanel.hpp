#pragma once

#include "PellixDava/model/Geometry.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Toast.hpp"

#include <functional>

namespace pellix::app {

// The floating window a toast is drawn in: top-most, never focused, never in a task bar.
// Every call and callback happens on the main thread.
class ToastPanel {
  public:
    using Duration = MainQueue::Duration;

    virtual ~ToastPanel() = default;

    // Replaces what the panel shows; `close` runs when the user clicks it. Gives the size the
    // new content needs at the toast's fixed width.
    virtual Size show(const Toast& toast, std::function<void()> close) = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual double alpha() const = 0;
    // Stops a running fade.
    virtual void setAlpha(double alpha) = 0;
    // Fades from the current alpha to `target`, replacing a running fade. `finished` runs when
    // this fade reaches its end; a fade replaced before its end may or may not call it.
    virtual void fadeTo(double target, Duration duration, std::function<void()> finished) = 0;
    // Puts the panel above every other window without activating anything.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

} // namespace pellix::app
