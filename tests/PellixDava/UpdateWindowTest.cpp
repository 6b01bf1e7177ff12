/*
 * Tests UpdateWindow's states and buttons. Each State pairs a call that puts the window into a
 * state with the heading, detail and buttons expected, and with whether release notes and the
 * progress bar show. The parameterised test applies each State, checks the window and saves a
 * picture. A second test attaches RecordingActions and checks that each offer button calls the
 * matching UpdateActions method, then moves on to progress, failure and Close.
 */
#include "PellixDava/ui/UpdateWindow.hpp"
#include "tests/PellixDava/Pictures.hpp"
#include "tests/PellixDava/QtPrinting.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pellix::testing {
namespace {

// Records each action by name, so the order of button presses can be compared.
struct RecordingActions : app::UpdateActions {
    void installUpdate() override { chosen.push_back("install"); }
    void skipThisVersion() override { chosen.push_back("skip"); }
    void remindMeLater() override { chosen.push_back("later"); }
    void openDownloadPage() override { chosen.push_back("page"); }
    std::vector<std::string> chosen;
};

// An offer from 1.1 (30) to 1.2 (40); the installs flag chooses between Install Update and Open
// Download Page, as the portable and packaged states show.
app::UpdateOffer offer(bool installs) {
    app::UpdateFeed feed;
    feed.version = "1.2";
    feed.build = "40";
    feed.notes = "Uploads resume after a lost connection.\nThe menu shows the time left.";
    return app::UpdateOffer{feed, "Version 1.1 (30)", installs};
}

struct State {
    std::string name;
    std::function<void(app::UpdateWindow&)> show;
    QString heading;
    QString detail;
    QStringList buttons;
    bool notes;
    bool progress;

    // Lets gtest print a parameter by its name alone, instead of dumping the struct's bytes.
    friend void PrintTo(const State& state, std::ostream* out) { *out << state.name; }
};

class UpdateWindowStateTest : public ::testing::TestWithParam<State> {};

TEST_P(UpdateWindowStateTest, ShowsItsTextsAndButtons) {
    app::UpdateWindow window;
    GetParam().show(window);
    window.activate();
    QApplication::processEvents();

    EXPECT_EQ(window.heading(), GetParam().heading);
    EXPECT_EQ(window.detail(), GetParam().detail);
    EXPECT_EQ(window.buttons(), GetParam().buttons);
    // The window's first QTextBrowser holds the notes; its hidden flag must match whether notes
    // are expected.
    EXPECT_EQ(!window.findChild<QTextBrowser*>()->isHidden(), GetParam().notes);
    EXPECT_EQ(!window.progress().isHidden(), GetParam().progress);
    EXPECT_TRUE(window.isShown());
    savePicture(window, QString::fromStdString("update-window-" + GetParam().name));
}

const QString close = QStringLiteral("Close");

INSTANTIATE_TEST_SUITE_P(
    States, UpdateWindowStateTest,
    ::testing::Values(
        State{"checking",
              [](auto& w) { w.showChecking(); },
              QStringLiteral("Checking for updates\u2026"),
              QString(),
              {close},
              false,
              true},
        State{"up-to-date",
              [](auto& w) { w.showUpToDate("Version 1.1 (30)"); },
              QStringLiteral("You're up to date."),
              QStringLiteral("Version 1.1 (30)"),
              {close},
              false,
              false},
        State{"portable",
              [](auto& w) { w.showUpdate(offer(true)); },
              QStringLiteral("A new version of Pellix Dava is available."),
              QStringLiteral("Version 1.2 (40) is available; this copy is version 1.1 (30)."),
              {QStringLiteral("Skip This Version"), QStringLiteral("Remind Me Later"),
               QStringLiteral("Install Update")},
              true,
              false},
        State{"packaged",
              [](auto& w) { w.showUpdate(offer(false)); },
              QStringLiteral("A new version of Pellix Dava is available."),
              QStringLiteral("Version 1.2 (40) is available; this copy is version 1.1 (30)."),
              {QStringLiteral("Skip This Version"), QStringLiteral("Remind Me Later"),
               QStringLiteral("Open Download Page")},
              true,
              false},
        State{"installing",
              [](auto& w) {
                  // Installing follows an offer: progress replaces the offer's texts and leaves no
                  // buttons.
                  w.showUpdate(offer(true));
                  w.showProgress(0.42);
              },
              QStringLiteral("Installing the update\u2026"),
              QString(),
              {},
              false,
              true},
        State{"failed",
              [](auto& w) {
                  w.showFailure("The update was not installed.",
                                "The downloaded update is not signed by the makers of Pellix "
                                "Dava.");
              },
              QStringLiteral("The update was not installed."),
              QStringLiteral("The downloaded update is not signed by the makers of Pellix Dava."),
              {close},
              false,
              false},
        State{"package-manager",
              [](auto& w) {
                  w.showNote("This copy is updated by the package manager it came from.");
              },
              QStringLiteral("This copy is updated by the package manager it came from."),
              QString(),
              {close},
              false,
              false}),
    [](const auto& info) {
        // gtest parameter names may hold only letters, digits and underscores, so "up-to-date"
        // becomes "uptodate".
        std::string name = info.param.name;
        std::erase(name, '-');
        return name;
    });

TEST(UpdateWindowTest, ButtonsAskTheUpdater) {
    app::UpdateWindow window;
    RecordingActions actions;
    window.attach(actions);
    // Each press follows a fresh offer with the matching installs flag, since Install Update and
    // Open Download Page each appear under only one flag.
    const std::vector<std::pair<bool, QString>> presses{
        {true, QStringLiteral("Install Update")},
        {false, QStringLiteral("Open Download Page")},
        {true, QStringLiteral("Skip This Version")},
        {true, QStringLiteral("Remind Me Later")}};
    for (const auto& [installs, title] : presses) {
        window.showUpdate(offer(installs));
        EXPECT_TRUE(window.press(title)) << title.toStdString();
    }
    EXPECT_EQ(actions.chosen, (std::vector<std::string>{"install", "page", "skip", "later"}));

    window.showProgress(0.5);
    // 0.5 shows as 50 on the bar, so the fraction is scaled to percent.
    EXPECT_EQ(window.progress().value(), 50);
    window.showFailure("The update was not installed.", "Why.");
    window.activate();
    EXPECT_TRUE(window.press(close));
    // Close on the failure screen hides the window.
    EXPECT_FALSE(window.isShown());
}

} // namespace
} // namespace pellix::testing
