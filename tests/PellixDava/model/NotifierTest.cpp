/*
 * Tests for Notifier using a virtual-time main queue, fake screens, a log and a factory for toast
 * panels. As these tests expect, a toast fades in over 0.18 s and stays 4 s for a success or 9 s
 * for a failure. It then fades out over 0.25 s, and the same panel is reused. A new post restarts
 * the clock. The panel sits 12 px inside the top-right corner of the visible area of the screen
 * under the pointer, or of the primary screen.
 */
#include "PellixDava/model/Notifier.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeMainQueue.hpp"
#include "tests/support/app/FakeScreens.hpp"
#include "tests/support/app/FakeToastPanel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellix::testing {
namespace {

using app::Rect;
using app::Screen;
using Seconds = std::chrono::duration<double>;
using Lines = std::vector<std::string>;

// A 1920 × 1080 screen with a 32-pixel panel along its top.
const Screen laptop{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
// To its right, 1280 × 1024 with a 48-pixel dock along its right edge.
const Screen monitor{{1920, 0, 1280, 1024}, {1920, 0, 1232, 1024}};

// Long enough to need a taller toast than a short file name does.
const std::string longDetail =
    "The service refused the upload: the file is larger than the 100 MB your plan allows "
    "for a single file, so nothing was sent.";

class NotifierTest : public ::testing::Test {
  protected:
    // By default there is one screen with the pointer on it.
    NotifierTest() {
        screens.screens = {laptop};
        screens.primaryScreen = laptop;
        screens.pointerAt = {100, 100};
    }

    // Moves virtual time to `seconds` after the start of the test.
    void at(double seconds) { queue.advance(Seconds(seconds) - queue.now()); }
    // Posts at `seconds`, after everything else that is due at that moment has run.
    void postAt(double seconds, const std::string& title, bool failure = false) {
        // The title is captured by copy, so the scheduled post does not depend on the caller's
        // string.
        queue.after(Seconds(seconds) - queue.now(),
                    [this, title, failure] { notifier->post(title, "photo.png", failure); });
    }
    void post(const std::string& title, bool failure = false,
              const std::string& detail = "photo.png") {
        notifier->post(title, detail, failure);
    }

    FakeMainQueue queue;
    FakeScreens screens;
    FakeLog log;
    // Points to the most recently made panel, which is owned by the notifier.
    FakeToastPanel* panel = nullptr;
    // Counts the factory's calls; the tests expect one panel to be reused for every toast.
    int panelsMade = 0;
    // Declared after the queue, screens, log and panel members, so they are all initialised before
    // the notifier is made.
    std::shared_ptr<app::Notifier> notifier =
        app::Notifier::make({queue, screens, log, [this] {
                                 auto made = std::make_unique<FakeToastPanel>(queue);
                                 panel = made.get();
                                 ++panelsMade;
                                 return made;
                             }});
};

TEST_F(NotifierTest, ShowsInTheTopRightCornerFadesInAndLeavesAfterItsTime) {
    post("Link copied.");
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{"notify", "showing a success"}}));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->toast(), (app::Toast{"Link copied.", "photo.png", false}));
    // x = 1920 − 340 − 12 = 1568; y = 32 + 12 = 44, just below the panel.
    EXPECT_EQ(panel->frame(), (Rect{1920 - 340 - 12, 32 + 12, 340, 65}));
    EXPECT_TRUE(panel->onScreen());
    EXPECT_EQ(panel->alpha(), 0);
    at(0.09);
    // Halfway through the 0.18 s fade-in, the alpha is 0.5.
    EXPECT_DOUBLE_EQ(panel->alpha(), 0.5);
    at(3.99);
    EXPECT_EQ(panel->alpha(), 1);
    // The fade-out starts at 4.00 s and lasts 0.25 s, so the toast is still up at 4.2 s and gone
    // at 4.25 s.
    at(4.2);
    EXPECT_TRUE(panel->onScreen());
    at(4.25);
    EXPECT_FALSE(panel->onScreen());

    // A failure stays 9 seconds, in the same panel.
    at(10);
    // 10 + 9 = 19 s is when the fade-out starts, so the toast is gone at 19.25 s.
    post("Not uploaded", true);
    at(18.99);
    EXPECT_TRUE(panel->onScreen());
    at(19.25);
    EXPECT_FALSE(panel->onScreen());

    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{"notify", "showing a success"},
                                               {"notify", "showing a failure"}}));
    EXPECT_EQ(panel->fades(),
              (Lines{"to 1 over 0.18 s at 0.00 s", "to 0 over 0.25 s at 4.00 s",
                     "to 1 over 0.18 s at 10.00 s", "to 0 over 0.25 s at 19.00 s"}));
}

// The second post restarts the fade-in from 0 and moves the fade-out to 2 + 4 = 6 s.
TEST_F(NotifierTest, ASecondPostReplacesTheFirstAndStaysItsOwnFullTime) {
    post("Link copied.");
    at(2);
    post("3 links copied.");
    EXPECT_EQ(panel->toast()->title, "3 links copied.");
    EXPECT_EQ(panel->alpha(), 0);
    at(5.99);
    EXPECT_EQ(panel->fades().size(), 2u) << "no fade-out at 4 s";
    at(6.25);
    EXPECT_FALSE(panel->onScreen());
    EXPECT_EQ(panel->fades().back(), "to 0 over 0.25 s at 6.00 s");
}

// The success posted at 1 s hides at 1 + 4 = 5 s, not at the failure's 9 s.
TEST_F(NotifierTest, ASuccessOverAFailureCancelsTheFailuresNineSeconds) {
    post("Not uploaded", true);
    at(1);
    post("Link copied.");
    at(5.25);
    EXPECT_FALSE(panel->onScreen());
    at(20);
    EXPECT_EQ(panel->fades(), (Lines{"to 1 over 0.18 s at 0.00 s", "to 1 over 0.18 s at 1.00 s",
                                     "to 0 over 0.25 s at 5.00 s"}));
}

// The fixture is shared across both loop passes, so times are measured from now. At 4.5 s the
// fade-in of a post made at 4.25 s has already ended at 4.43 s.
TEST_F(NotifierTest, APostDuringTheFadeOutStays) {
    // Halfway through the fade, and at the very moment it ends, before its end is handled.
    for (const double into : {0.1, 0.25}) {
        SCOPED_TRACE(into);
        const double start = queue.now().count();
        post("Link copied.");
        at(start + 4);
        postAt(start + 4 + into, "Deleted.");
        at(start + 4.5);
        EXPECT_TRUE(panel->onScreen());
        EXPECT_EQ(panel->alpha(), 1);
        at(start + 4 + into + 4.25);
        EXPECT_FALSE(panel->onScreen());
    }
}

// The click starts the fade-out at once. The empty queue shows that the 9-second timer was
// cancelled.
TEST_F(NotifierTest, AClickHidesAtOnceAndTheTimerNeverHidesAgain) {
    post("Not uploaded", true);
    at(1);
    panel->click();
    at(1.25);
    EXPECT_FALSE(panel->onScreen());
    at(30);
    EXPECT_EQ(panel->fades(), (Lines{"to 1 over 0.18 s at 0.00 s", "to 0 over 0.25 s at 1.00 s"}));
    EXPECT_EQ(queue.pending(), 0u);
}

// The pointer at (100, 500) is on the laptop. (1920, 0) is on the monitor's left edge, giving x =
// 1920 + 1232 − 352 = 2800 and y = 0 + 12. (3000, 1050) lies below the monitor's 1024 pixels, so
// the primary monitor is used.
TEST_F(NotifierTest, ShowsOnTheScreenUnderThePointerElseThePrimaryOne) {
    screens.screens = {laptop, monitor};
    screens.primaryScreen = monitor;
    struct Case {
        app::Point pointer;
        Rect frame;
    };
    const Case cases[] = {
        {{100, 500}, {1920 - 352, 44, 340, 65}},
        {{1920, 0}, {1920 + 1232 - 352, 12, 340, 65}},
        {{3000, 1050}, {1920 + 1232 - 352, 12, 340, 65}}, // below the monitor: on no screen
    };
    for (const Case& c : cases) {
        screens.pointerAt = c.pointer;
        post("Link copied.");
        EXPECT_EQ(panel->frame(), c.frame) << c.pointer.x << "," << c.pointer.y;
    }

    // With no screen at all the panel keeps its frame, even for a taller toast.
    screens.screens.clear();
    screens.primaryScreen.reset();
    post("Not uploaded", true, longDetail);
    EXPECT_EQ(panel->frame(), cases[2].frame);
    EXPECT_TRUE(panel->onScreen());
}

// A taller toast grows downward: its top stays at 44 and its right edge at 1908.
TEST_F(NotifierTest, ALongDetailMakesItTallerWithItsTopInPlace) {
    post("Link copied.");
    const Rect shortFrame = panel->frame();
    post("Not uploaded", true, longDetail);
    EXPECT_GT(panel->frame().height, shortFrame.height);
    EXPECT_EQ(panel->frame().y, 32 + 12);
    EXPECT_EQ(panel->frame().right(), 1920 - 12);
}

// The click has already started the fade-out. Destroying the notifier must leave no queued task
// that could call into it.
TEST_F(NotifierTest, ANotifierGoneWhileAToastIsUpLeavesNothingBehindToRun) {
    post("Link copied.");
    at(1);
    panel->click();
    notifier.reset();
    at(20);
    EXPECT_EQ(queue.pending(), 0u);
}

} // namespace
} // namespace pellix::testing
