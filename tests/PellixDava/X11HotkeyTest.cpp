/*
 * Exercises the helper's Super+Shift+U global hot key on one private X desktop shared by the whole
 * suite. Each test starts the helper in hotkey mode and reads its output up to "ready". Keys are
 * sent with xdotool, followed by Super+Shift+Y, so reading up to "marker" collects exactly the
 * reactions to the keys sent before it. OtherClient is a second X connection whose grab attempts
 * show whether another client holds a given chord.
 */
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/X11Desktop.hpp"

#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace pellix::testing {
namespace {

const QString helper = QStringLiteral(PELLIX_APP_TEST_HELPER);
const QString refusedLine = QStringLiteral(
    "log hotkey: Could not register the hot key Super+Shift+U: another application holds it.");

// Super maps to Mod4 and Num Lock to Mod2 in these masks.
constexpr std::uint16_t superShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;

// Another program on the same display that wants U with some modifiers for itself.
class OtherClient {
  public:
    explicit OtherClient(const QString& display)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr)) {
        // The keycode for U is looked up in the keymap as it is at construction. When U has no
        // keycode, keycode_ stays 0.
        const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
            xcb_key_symbols_alloc(connection_), &xcb_key_symbols_free);
        const std::unique_ptr<xcb_keycode_t, decltype(&std::free)> keycodes(
            xcb_key_symbols_get_keycode(symbols.get(), 'u'), &std::free);
        keycode_ = keycodes ? *keycodes : 0;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Whether the server granted the grab.
    bool grab(std::uint16_t modifiers) {
        // xcb_request_check waits for the server's answer. The X server refuses a grab of a key
        // and modifier set that another client already holds, so a null error means the grab was
        // granted.
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection_,
                              xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode_,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        return !error;
    }

  private:
    xcb_connection_t* connection_;
    xcb_keycode_t keycode_ = 0;
    xcb_window_t root_ = 0;
};

// One desktop for the suite; each test runs the helper's hot keys on it.
class X11HotkeyTest : public ::testing::Test {
  protected:
    // The desktop is built once, before the first test, and shared by every test in the suite.
    static void SetUpTestSuite() { desktop_ = std::make_unique<X11Desktop>(); }
    static void TearDownTestSuite() { desktop_.reset(); }

    void SetUp() override {
        if (!desktop_->missing().isEmpty()) {
            GTEST_SKIP() << "not installed: " << desktop_->missing().join(u' ').toStdString();
        }
        ASSERT_TRUE(desktop_->ready());
    }

    std::unique_ptr<ChildProcess> start() {
        return std::make_unique<ChildProcess>(helper, QStringList{QStringLiteral("hotkey")},
                                              desktop_->environment());
    }
    // Presses the keys, then the marker chord; gives what the helper said in between.
    static QStringList press(ChildProcess& app, const QStringList& keys) {
        // All the keys go in one xdotool call, ending with the marker chord. The helper reports
        // the marker only after the keys before it, so the lines before "marker" belong to those
        // keys.
        desktop_->xdotool(QStringList{QStringLiteral("key")} + keys +
                          QStringList{QStringLiteral("super+shift+y")});
        return app.linesUntil(QStringLiteral("marker"));
    }
    // Returning by value compiles despite the deleted copy, because the prvalue is constructed
    // directly in the caller.
    static OtherClient otherClient() {
        return OtherClient(desktop_->environment().value(QStringLiteral("DISPLAY")));
    }

    static std::unique_ptr<X11Desktop> desktop_;
};

std::unique_ptr<X11Desktop> X11HotkeyTest::desktop_;

TEST_F(X11HotkeyTest, SuperShiftUFiresOncePerPressWhicheverLocksAreOnAndNoOtherChordDoes) {
    const auto app = start();
    // Reaching "ready" with no lines before it means registration logged nothing.
    ASSERT_EQ(app->linesUntil(QStringLiteral("ready")), QStringList{});

    struct Presses {
        QStringList keys;
        int fires;
    };
    const Presses table[] = {
        {{QStringLiteral("super+shift+u")}, 1},
        {{QStringLiteral("super+shift+u"), QStringLiteral("super+shift+u")}, 2},
        {{QStringLiteral("ctrl+shift+u")}, 0},
        {{QStringLiteral("super+u")}, 0},
        {{QStringLiteral("alt+shift+u")}, 0},
        {{QStringLiteral("shift+u")}, 0},
    };
    // Every row of the table runs under each of the four lock sets. Each pass yields 3 fires, so
    // the last expected line is "action 12".
    const QStringList lockSets[] = {{},
                                    {QStringLiteral("Num_Lock")},
                                    {QStringLiteral("Caps_Lock")},
                                    {QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}};
    // The helper numbers its actions from its own start, so the count carries across lock sets. In
    // the second lock set, the first row expects "action 4".
    int fired = 0;
    for (const QStringList& locks : lockSets) {
        if (!locks.isEmpty()) {
            // Pressing a lock key toggles it. The matching press after the rows turns it off
            // again, so each set starts with no locks on.
            desktop_->xdotool(QStringList{QStringLiteral("key")} + locks); // on
        }
        for (const Presses& row : table) {
            QStringList expected;
            for (int i = 0; i < row.fires; ++i) {
                expected << QStringLiteral("action ") + QString::number(++fired);
            }
            EXPECT_EQ(press(*app, row.keys), expected)
                << row.keys.join(u' ').toStdString() << " with locks "
                << locks.join(u'+').toStdString();
        }
        if (!locks.isEmpty()) {
            desktop_->xdotool(QStringList{QStringLiteral("key")} + locks); // off again
        }
    }
    EXPECT_EQ(app->finish(), 0);
}

TEST_F(X11HotkeyTest, AChordAnotherClientHoldsIsOneLogLineAndLeavesNoGrabBehind) {
    OtherClient other = otherClient();
    // The other client takes the plain chord before the helper starts. The helper should then log
    // exactly one refusal before "ready".
    ASSERT_TRUE(other.grab(superShift));

    const auto app = start();
    EXPECT_EQ(app->linesUntil(QStringLiteral("ready")), QStringList{refusedLine});
    // Nothing fires for the chord, and the rest of the application carries on.
    EXPECT_EQ(press(*app, {QStringLiteral("super+shift+u")}), QStringList{});
    // The lock combinations it did get were let go again.
    EXPECT_TRUE(other.grab(superShift | numLock));
    EXPECT_TRUE(other.grab(superShift | XCB_MOD_MASK_LOCK));
    EXPECT_EQ(app->finish(), 0);
}

TEST_F(X11HotkeyTest, DestroyingTheHotkeyLetsAnotherClientGrabTheChord) {
    const auto app = start();
    ASSERT_EQ(app->linesUntil(QStringLiteral("ready")), QStringList{});
    OtherClient other = otherClient();
    // While the helper holds the chord, another client's grab is refused.
    EXPECT_FALSE(other.grab(superShift));

    // After "drop", the helper makes a server round trip before saying "dropped", so its ungrab
    // has reached the server by the time the next grabs run.
    app->process().write("drop\n");
    ASSERT_EQ(app->linesUntil(QStringLiteral("dropped")), QStringList{});
    EXPECT_TRUE(other.grab(superShift));
    // The combination with both locks must be free as well.
    EXPECT_TRUE(other.grab(superShift | numLock | XCB_MOD_MASK_LOCK));
    EXPECT_EQ(app->finish(), 0);
}

TEST_F(X11HotkeyTest, AfterTheKeyboardLayoutChangesTheChordIsGrabbedWhereUNowIs) {
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) {
        GTEST_SKIP() << "not installed: setxkbmap";
    }
    const auto app = start();
    ASSERT_EQ(app->linesUntil(QStringLiteral("ready")), QStringList{});
    const auto layout = [](const QStringList& arguments) {
        output(QStringLiteral("setxkbmap"), arguments, desktop_->environment());
    };
    // Dvorak puts U on the key that types F in the US layout.
    layout({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
            QStringLiteral("dvorak")});
    EXPECT_EQ(press(*app, {QStringLiteral("super+shift+u")}), QStringList{"action 1"});
    layout({QStringLiteral("-layout"), QStringLiteral("us")});
    EXPECT_EQ(press(*app, {QStringLiteral("super+shift+u")}), QStringList{"action 2"});
    EXPECT_EQ(app->finish(), 0);
}

} // namespace
} // namespace pellix::testing
