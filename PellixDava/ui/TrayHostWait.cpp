/*
 * Waits for a tray host: start() checks at once, and each failed check schedules another on the
 * main queue a second later. After patienceSeconds waits it posts one no-tray toast and stops
 * without calling found.
 */
#include "PellixDava/ui/TrayHostWait.hpp"

#include "PellixDava/model/Texts.hpp"

#include <chrono>
#include <utility>

namespace pellix::app {

TrayHostWait::TrayHostWait(MainQueue& queue, std::function<bool()> available, ToastPoster& toasts,
                           std::function<void()> found)
    : queue_(queue), available_(std::move(available)), toasts_(toasts), found_(std::move(found)) {}

// Cancelling keeps a queued check from running on a destroyed object.
TrayHostWait::~TrayHostWait() {
    if (next_) {
        next_->cancel();
    }
}

void TrayHostWait::start() {
    waited_ = 0;
    check();
}

void TrayHostWait::check() {
    next_.reset();
    if (available_()) {
        found_();
        return;
    }
    if (waited_ >= patienceSeconds) {
        toasts_.post(std::string(Texts::appName), std::string(Texts::noTray), false);
        return;
    }
    ++waited_;
    next_ = queue_.after(std::chrono::seconds(1), [this] { check(); });
}

} // namespace pellix::app
