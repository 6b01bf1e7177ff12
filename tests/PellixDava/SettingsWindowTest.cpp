/*
 * Tests SettingsWindow and SettingsView against a ModelRig with a fake server, queue, store and
 * browser, and against FakeScreens. The window is built at the first show and reused after that;
 * it has a fixed size and is centred each time on the usable area of the screen under the pointer.
 * Opening or closing the window starts a key check once the queue advances, and closing saves the
 * key and expiry the model holds. Typing saves every change at once but checks only after a pause.
 * Each case checks the key-state line's text and colour, and the key file's path shown with ~ for
 * HOME.
 */
#include "PellixDava/ui/SettingsWindow.hpp"
#include "PellixDava/ui/TextTones.hpp"
#include "tests/PellixDava/Pictures.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/PellixDava/model/ModelRig.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/app/FakeScreens.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pellix::testing {
namespace {

using app::KeyState;
using namespace std::chrono_literals;

// Each Screen is its full geometry and then its usable area: the laptop loses 32 pixels at the top
// and the monitor 48 on the right, and the centring checks below use the usable area.
const app::Screen laptop{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
const app::Screen monitor{{1920, 0, 1280, 1024}, {1920, 0, 1232, 1024}};

const QString anonymousLine =
    QStringLiteral("No key. Uploads work, but are smaller, go sooner, and cannot be deleted.");
const QString checkingLine = QStringLiteral("Checking\u2026");

// Finds the label by its object name and dereferences it unchecked, so a view without a "keyState"
// label crashes the test.
QLabel& keyStateOf(const app::SettingsView& view) {
    return *view.findChild<QLabel*>(QStringLiteral("keyState"));
}

// These figures produce the text "Key works. 1.5 MB of 10 MB used. up to 2 MB per file." that the
// cases below expect.
std::string standing() {
    return ModelRig::standingAnswer(Standing{3, 1'500'000, 10'000'000, 2'000'000, 1000, 2592000});
}

class SettingsWindowTest : public ::testing::Test, public ModelRig {
  protected:
    // The pointer at (2500, 500) is inside the monitor (x 1920 to 3200), so the first opening
    // centres there and not on the primary laptop.
    SettingsWindowTest() {
        screens.screens = {laptop, monitor};
        screens.primaryScreen = laptop;
        screens.pointerAt = {2500, 500};
    }

    // Starting the model makes its first check. The window is given the key file's URL to show.
    void start() {
        model = startModel();
        settings = std::make_unique<app::SettingsWindow>(*model, store().keyFile().url(), screens);
    }

    // window() is null until the first show(), so the field lookups are only valid after it. The
    // key field is the one line edit in password mode and the expiry field the one in normal mode.
    QLineEdit& field(QLineEdit::EchoMode mode) const {
        for (QLineEdit* edit : settings->window()->findChildren<QLineEdit*>()) {
            if (edit->echoMode() == mode) {
                return *edit;
            }
        }
        throw std::logic_error("no such field");
    }
    QLineEdit& keyField() const { return field(QLineEdit::Password); }
    QLineEdit& expiryField() const { return field(QLineEdit::Normal); }
    // The line under the key field that tells how the last check went.
    QLabel& keyStateLine() const { return keyStateOf(*settings->window()); }

    // As the user types it: the key goes down on the focused field.
    static void type(QLineEdit& edit, Qt::Key key, const QString& text = {}) {
        // Only a KeyPress is sent, straight to the edit and regardless of focus; `text` is what
        // the edit inserts.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&edit, &press);
    }

    // Only checks made with a key reach /stats; the anonymous checks answered with limits are not
    // counted.
    std::size_t checks() const { return requestsTo("/stats").size(); }

    FakeScreens screens;
    std::shared_ptr<app::Model> model;
    std::unique_ptr<app::SettingsWindow> settings;
};

TEST_F(SettingsWindowTest, OneFixedWindowForEveryOpeningCentredOnThePointersScreenEachTime) {
    server.respond(200, limitsAnswer(1000));
    start();
    EXPECT_EQ(settings->window(), nullptr) << "built at the first opening";

    settings->show();
    app::SettingsView* window = settings->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"Pellix Dava Settings");
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_EQ(window->width(), 380);
    EXPECT_EQ(window->size(), window->fittingSize());
    // The centre is the centre of the monitor's usable area, because the pointer is there, not on
    // the primary screen.
    EXPECT_EQ(window->frameGeometry().center(), QRect(1920, 0, 1232, 1024).center());

    // Moved away and closed, it comes back centred: here on the screen the pointer is on now.
    window->move(10, 10);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // (100, 100) is on the laptop, so the reopened window moves there.
    screens.pointerAt = {100, 100};
    settings->show();
    EXPECT_EQ(settings->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->frameGeometry().center(), QRect(0, 32, 1920, 1048).center());

    window->findChild<QPushButton*>()->click();
    EXPECT_EQ(browser.opened, std::vector<std::string>{server.url("/app")});
}

TEST_F(SettingsWindowTest, ClosingSavesAndEveryOpeningChecksTheKey) {
    store().keyFile().write("plx_old");
    server.respond(200, standing());
    start();
    ASSERT_EQ(checks(), 1u) << "the model checks once as it starts";

    settings->show();
    // Showing the window puts the model into the checking state at once, but the request goes out
    // only when the queue advances.
    EXPECT_EQ(model->keyState(), KeyState::checking());
    queue.advance(1s);
    EXPECT_EQ(checks(), 2u);

    // Closing stores what the model holds, even a change not yet saved.
    model->setKey("plx_new");
    model->setExpiresIn("12h");
    settings->window()->close();
    EXPECT_EQ(store().keyFile().read(), "plx_new");
    EXPECT_EQ(store().expiresIn(), "12h");
    // Closing also starts a check, which makes three.
    queue.advance(1s);
    EXPECT_EQ(checks(), 3u);

    settings->show();
    EXPECT_EQ(keyField().text(), u"plx_new");
    EXPECT_EQ(expiryField().text(), u"12h");
    queue.advance(1s);
    ASSERT_EQ(checks(), 4u);
    EXPECT_EQ(requestsTo("/stats").back().header("Authorization"), "Bearer plx_new");
}

// The queued answers serve, in order, the anonymous check at start, the one at opening, and
// finally the check with the typed key.
TEST_F(SettingsWindowTest, TypingStoresEachTextAndChecksOnceAfterTheLastKeystroke) {
    server.respond(200, limitsAnswer(1000));
    server.respond(200, limitsAnswer(1000));
    server.respond(200, standing());
    start();
    settings->show();
    queue.advance(1s);
    EXPECT_EQ(keyStateLine().text(), anonymousLine);

    QString typed;
    for (const QChar c : QStringLiteral("plx_abc")) {
        type(keyField(), Qt::Key_A, c);
        typed += c;
        EXPECT_EQ(store().keyFile().read(), typed.toStdString());
        EXPECT_EQ(keyStateLine().text(), checkingLine);
        // Each keystroke restarts the wait. After the seventh, the loop's 0.2 s plus 0.39 s makes
        // 0.59 s with no check, and 0.02 s more makes 0.61 s with one check, so the pause lies
        // between the two.
        queue.advance(0.2s);
    }
    queue.advance(0.39s);
    EXPECT_EQ(checks(), 0u);
    queue.advance(0.02s);
    ASSERT_EQ(checks(), 1u);
    EXPECT_EQ(requestsTo("/stats")[0].header("Authorization"), "Bearer plx_abc");
    EXPECT_EQ(keyStateLine().text(), u"Key works. 1.5 MB of 10 MB used. up to 2 MB per file.");

    // Cleared, the key is gone and the form says so once the model has looked.
    keyField().selectAll();
    type(keyField(), Qt::Key_Backspace);
    // Emptying the field removes the key file altogether rather than leaving an empty one.
    EXPECT_EQ(store().keyFile().read(), std::nullopt);
    queue.advance(1s);
    EXPECT_EQ(keyStateLine().text(), anonymousLine);

    // The expiry is stored after every keystroke too, with no pause.
    type(expiryField(), Qt::Key_7, QStringLiteral("7"));
    type(expiryField(), Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(store().expiresIn(), "7d");
}

// Each case gets its own rig and window. "checking" reads the line before the queue advances, so
// the check has not yet answered; the colour is compared with TextTones applied to the window's
// palette.
TEST(SettingsView, ShowsTheKeyStateInItsColourAndWrapsIt) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        int status;
        std::string answer;
        bool waitForTheCheck;
        QString line;
        QColor (*colour)(const QPalette&);
    };
    const Case cases[] = {
        {"good", "plx_mine", 200, standing(), true,
         QStringLiteral("Key works. 1.5 MB of 10 MB used. up to 2 MB per file."),
         app::TextTones::good},
        {"bad", "plx_wrong", 401, R"({"error":"That key is not known to the service."})", true,
         QStringLiteral("That key is not known to the service."), app::TextTones::bad},
        {"anonymous", std::nullopt, 200, ModelRig::limitsAnswer(1000), true, anonymousLine,
         app::TextTones::secondary},
        {"checking", "plx_mine", 200, standing(), false, checkingLine, app::TextTones::secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.store().keyFile().write(c.key);
        rig.server.respond(c.status, c.answer);
        FakeScreens screens;
        screens.primaryScreen = laptop;
        const auto model = rig.makeModel();
        app::SettingsWindow settings(*model, rig.store().keyFile().url(), screens);
        settings.show();
        if (c.waitForTheCheck) {
            rig.queue.advance(1s);
        }
        QLabel& line = keyStateOf(*settings.window());
        EXPECT_EQ(line.text(), c.line);
        EXPECT_EQ(line.palette().color(QPalette::WindowText),
                  c.colour(settings.window()->palette()));
        EXPECT_TRUE(line.wordWrap());
        savePicture(*settings.window(), QStringLiteral("settings-") + QLatin1String(c.name));
    }
}

// With HOME set to /home/ada, only paths inside that folder become ~; /home/adam shares the text
// prefix but is left whole.
TEST(SettingsView, NamesTheKeyFileWithTheHomeFolderAsATilde) {
    const ScopedEnv home("HOME", "/home/ada");
    struct Case {
        std::filesystem::path keyFile;
        QString line;
    };
    const Case cases[] = {
        {"/home/ada/.config/pellix/key",
         QStringLiteral("Saved in ~/.config/pellix/key, readable only by you.")},
        {"/home/ada/elsewhere/pellix/key",
         QStringLiteral("Saved in ~/elsewhere/pellix/key, readable only by you.")},
        {"/srv/config/pellix/key",
         QStringLiteral("Saved in /srv/config/pellix/key, readable only by you.")},
        {"/home/adam/.config/pellix/key",
         QStringLiteral("Saved in /home/adam/.config/pellix/key, readable only by you.")},
    };
    ModelRig rig;
    const auto model = rig.makeModel();
    for (const Case& c : cases) {
        // The view is built directly from the model and a path, without a window or screens.
        const app::SettingsView view(*model, c.keyFile);
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains(c.line)) << texts.join(u'|').toStdString();
    }
}

} // namespace
} // namespace pellix::testing
