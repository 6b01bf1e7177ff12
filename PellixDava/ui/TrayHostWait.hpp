#pragma once

#include "PellixDava/model/MainQueue.hpp"
#include "PellixDava/model/ToastPoster.hpp"

#include <functional>
#include <memory>

namespace pellix::app {

// Waits for a panel that can hold the tray item. Some desktops have none while their panel
// is still loading, some have none at all. Asks at once, then once a second for 30 seconds;
// when one turns up, `found` runs once. When none did, the application keeps running without
// its item and says so once, through `toasts`.
class TrayHostWait {
  public:
    static constexpr int patienceSeconds = 30;

    TrayHostWait(MainQueue& queue, std::function<bool()> available, ToastPoster& toasts,
                 std::function<void()> found);
    ~TrayHostWait();
    TrayHostWait(const TrayHostWait&) = delete;
    TrayHostWait& operator=(const TrayHostWait&) = delete;

    void start();

  private:
    void check();

    MainQueue& queue_;
    std::function<bool()> available_;
    ToastPoster& toasts_;
    std::function<void()> found_;
    int waited_ = 0;
    std::shared_ptr<Timer> next_;
};

} // namespace pellix::app
