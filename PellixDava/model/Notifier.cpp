#include "PellixDava/model/Notifier.hpp"

namespace pellix::app {

std::shared_ptr<Notifier> Notifier::make(NotifierPorts ports) {
    return std::shared_ptr<Notifier>(new Notifier(std::move(ports)));
}

Notifier::Notifier(NotifierPorts ports) : ports_(std::move(ports)) {}

Notifier::~Notifier() {
    if (dismissal_) {
        dismissal_->cancel();
    }
}

void Notifier::post(const std::string& title, const std::string& body, bool failure) {
    const Toast toast{title, body, failure};
    logShowing(ports_.log, toast);
    if (!panel_) {
        panel_ = ports_.makePanel();
    }
    const std::weak_ptr<Notifier> weak = weak_from_this();
    const auto hideIfAlive = [weak] {
        if (const auto self = weak.lock()) {
            self->hide();
        }
    };

    const Size size = panel_->show(toast, hideIfAlive);
    // Without any screen there is nowhere better to go: the panel keeps its last frame.
    if (const auto screen = screenUnderPointer(ports_.screens)) {
        const Rect& area = screen->available;
        panel_->setFrame(
            {area.right() - size.width - margin, area.y + margin, size.width, size.height});
    }
    panel_->setAlpha(0);
    panel_->orderFront();
    panel_->fadeTo(1, fadeIn, {});

    ++posts_;
    if (dismissal_) {
        dismissal_->cancel();
    }
    dismissal_ = ports_.queue.after(failure ? failureTime : successTime, hideIfAlive);
}

void Notifier::hide() {
    if (!panel_) {
        return;
    }
    if (dismissal_) {
        dismissal_->cancel();
    }
    const std::weak_ptr<Notifier> weak = weak_from_this();
    const std::uint64_t postsAtHide = posts_;
    panel_->fadeTo(0, fadeOut, [weak, postsAtHide] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->ports_.queue.post([weak, postsAtHide] {
            const auto alive = weak.lock();
            // A toast posted meanwhile set the alpha back and stays; checking the count as
            // well covers a post that came before its fade-in had moved the alpha off 0.
            if (alive && alive->posts_ == postsAtHide && alive->panel_->alpha() == 0.0) {
                alive->panel_->orderOut();
            }
        });
    });
}

} // namespace pellix::app
