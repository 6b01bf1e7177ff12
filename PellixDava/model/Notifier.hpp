#pragma once

#include "PellixDava/model/Log.hpp"
#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/Screens.hpp"
#include "PellixDava/model/ToastPanel.hpp"
#include "PellixDava/model/ToastPoster.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pellix::app {

struct NotifierPorts {
    MainQueue& queue;
    const Screens& screens;
    Log& log;
    // Called once, by the first post.
    std::function<std::unique_ptr<ToastPanel>()> makePanel;
};

// Owns the one toast panel and its timing: each post replaces the toast on screen, fades it
// in, and hides it after 4 s (9 s for a failure) unless something newer came; a click hides it
// at once.
class Notifier : public ToastPoster, public std::enable_shared_from_this<Notifier> {
  public:
    static constexpr double margin = 12;
    static constexpr MainQueue::Duration fadeIn{0.18};
    static constexpr MainQueue::Duration fadeOut{0.25};
    static constexpr MainQueue::Duration successTime{4};
    static constexpr MainQueue::Duration failureTime{9};

    static std::shared_ptr<Notifier> make(NotifierPorts ports);
    ~Notifier() override;

    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    void post(const std::string& title, const std::string& body, bool failure) override;

  private:
    explicit Notifier(NotifierPorts ports);

    void hide();

    NotifierPorts ports_;
    std::unique_ptr<ToastPanel> panel_;
    std::shared_ptr<Timer> dismissal_;
    // Counts posts, so that a fade-out that ends after a newer post leaves the panel alone.
    std::uint64_t posts_ = 0;
};

} // namespace pellix::app
