/*
 * Tests TrayHostWait on a fake queue whose clock only moves when advanced. The wait asks its probe
 * at once and then each second, and calls the found callback when the probe says yes. If the ask
 * at 30 seconds still finds nothing, it posts one toast saying no tray was found. It stops asking
 * when destroyed.
 */
#include "PellixDava/ui/TrayHostWait.hpp"

#include "tests/support/app/FakeMainQueue.hpp"
#include "tests/support/app/FakeToastPoster.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace pellix::testing {
namespace {

using namespace std::chrono_literals;
using app::TrayHostWait;

TEST(TrayHostWait, AsksEachSecondForHalfAMinuteThenSaysOnceThatThereIsNone) {
    const PostedToast missing{"Pellix Dava",
                              "No system tray was found. Pellix Dava keeps running: press "
                              "Super+Shift+U to upload the clipboard, or use its entries in the "
                              "application menu.",
                              false};
    struct Case {
        // When the panel turns up, in seconds from the start; none for never.
        std::optional<int> appears;
        std::optional<int> foundAt;
        bool told;
    };
    // The cases sit around the 30-second end: a panel at 30 is still found, while one at 31 comes
    // too late and the toast is posted.
    for (const Case& c : {
             Case{0, 0, false},
             Case{5, 5, false},
             Case{30, 30, false},
             Case{31, std::nullopt, true},
             Case{std::nullopt, std::nullopt, true},
         }) {
        const auto& [appears, foundAt, told] = c;
        SCOPED_TRACE(appears ? std::to_string(*appears) : "never");
        FakeMainQueue queue;
        FakeToastPoster toasts;
        int asked = 0;
        std::optional<double> found;
        TrayHostWait wait(
            queue,
            [&] {
                ++asked;
                // The probe answers true from the given second on, so found records the first ask
                // at or after it.
                return c.appears && queue.now() >= std::chrono::seconds(*c.appears);
            },
            toasts, [&] { found = queue.now().count(); });

        wait.start();
        queue.advance(120s);

        EXPECT_EQ(found, foundAt ? std::optional<double>(*foundAt) : std::nullopt);
        EXPECT_EQ(toasts.posted,
                  told ? std::vector<PostedToast>{missing} : std::vector<PostedToast>{});
        // Asks at 0, 1, …, n give n+1 calls; with no panel, the asks from 0 to 30 give 31.
        EXPECT_EQ(asked, foundAt ? *foundAt + 1 : 31) << "once at the start and once a second";
        EXPECT_EQ(queue.pending(), 0u) << "no timer left running";
    }
}

TEST(TrayHostWait, StopsAskingWhenItGoes) {
    FakeMainQueue queue;
    FakeToastPoster toasts;
    int asked = 0;
    {
        TrayHostWait wait(
            queue, [&] { return ++asked, false; }, toasts, [] {});
        wait.start();
        queue.advance(3s);
    }
    queue.advance(60s);
    // Asks come at 0, 1, 2 and 3 seconds and none after the wait is destroyed, though the queue
    // runs on for 60 seconds more.
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(toasts.posted.empty());
}

} // namespace
} // namespace pellix::testing
