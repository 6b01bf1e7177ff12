/*
 * Tests Hotkey against a fixture that plays the desktop. The fixture's factory records the chord
 * it is asked to hold and keeps the press callback, so a test can press the key at will. Presses
 * must only schedule the action on the main queue, never run it inline. Destroying the Hotkey
 * drops the desktop's hold through Held's destructor. A key code with no chord logs one line and
 * asks the desktop for nothing.
 */
#include "PellixDava/model/Hotkey.hpp"
#include "tests/support/app/FakeLog.hpp"
#include "tests/support/app/FakeMainQueue.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace pellix::app {
namespace {

using testing::FakeLog;
using testing::FakeMainQueue;
using testing::LogLine;

// Stands in for a desktop: records the chord it was asked to hold and presses it on demand.
class HotkeyTest : public ::testing::Test {
  protected:
    // Each live Held adds one to holding, so holding counts what the desktop currently holds for
    // the Hotkey.
    struct Held : HotkeyBackend {
        explicit Held(HotkeyTest& test) : test(test) { ++test.holding; }
        ~Held() override { --test.holding; }
        HotkeyTest& test;
    };

    // The third HotkeyPorts member is the desktop factory. It stores the chord and the press
    // callback the Hotkey hands over, and returns the Held whose lifetime the Hotkey then owns.
    std::unique_ptr<Hotkey> make(std::uint32_t keyCode, std::uint32_t modifiers) {
        return std::make_unique<Hotkey>(
            keyCode, modifiers, [this] { ++actions; },
            HotkeyPorts{queue, log,
                        [this](const Chord& chord, std::function<void()> pressed, Log&) {
                            asked = chord;
                            press = std::move(pressed);
                            return std::make_unique<Held>(*this);
                        }});
    }

    FakeMainQueue queue;
    FakeLog log;
    std::optional<Chord> asked;
    std::function<void()> press;
    int holding = 0;
    int actions = 0;
};

TEST_F(HotkeyTest, EachPressSchedulesTheActionOnTheMainQueue) {
    const auto hotkey = make(32, 768);
    EXPECT_EQ(asked, (Chord{'u', true, true}));
    EXPECT_EQ(holding, 1);

    press();
    press();
    // Two presses leave actions at 0 until the queue runs, then both run, one per press.
    EXPECT_EQ(actions, 0) << "ran inside the desktop's event dispatch";
    queue.runUntilIdle();
    EXPECT_EQ(actions, 2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(HotkeyTest, DestroyingLetsGoOfTheChordButAPressAlreadyMadeStillRuns) {
    auto hotkey = make(32, 768);
    press();
    // Resetting destroys the Held at once, yet the press made before is already on the queue and
    // still runs.
    hotkey.reset();
    EXPECT_EQ(holding, 0);
    queue.runUntilIdle();
    EXPECT_EQ(actions, 1);
}

TEST_F(HotkeyTest, AKeyNoDesktopCanNameIsOneLogLineAndNothingHeld) {
    const auto hotkey = make(36, 768);
    // Key code 36 maps to no chord, so the factory is never called and asked stays empty.
    EXPECT_FALSE(asked);
    EXPECT_EQ(log.lines, (std::vector<LogLine>{
                             {"hotkey", "No hot key: key code 36 is not a letter or digit key."}}));
}

} // namespace
} // namespace pellix::app
