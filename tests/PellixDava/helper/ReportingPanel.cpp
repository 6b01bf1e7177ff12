/*
 * Wraps QtToastPanel, passing every call straight through. orderFront waits until the window is
 * exposed, then prints its id and geometry. orderOut prints "hidden" and ends the event loop.
 */
#include "tests/PellixDava/helper/ReportingPanel.hpp"

#include "PellixDava/platform/x11/Compositor.hpp"
#include "PellixDava/ui/ToastIcon.hpp"
#include "tests/PellixDava/EventLoop.hpp"

#include <QCoreApplication>
#include <QWindow>

#include <cstdio>

namespace pellix::testing {

// Whether a compositor runs is decided once, at construction.
ReportingPanel::ReportingPanel() : panel_(app::x11::compositorRunning(), app::ToastIcon::icon()) {}

app::Size ReportingPanel::show(const app::Toast& toast, std::function<void()> close) {
    return panel_.show(toast, std::move(close));
}

void ReportingPanel::orderFront() {
    panel_.orderFront();
    QWidget& window = panel_.window();
    // The wait for exposure makes the printed geometry the one the window has on screen.
    processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    const QRect frame = window.geometry();
    std::printf("shown %llu %d %d %d %d\n", static_cast<unsigned long long>(window.winId()),
                frame.x(), frame.y(), frame.width(), frame.height());
    // The flush lets the test read the line as soon as it is written, even through a pipe.
    std::fflush(stdout);
}

void ReportingPanel::orderOut() {
    panel_.orderOut();
    std::puts("hidden");
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace pellix::testing
