/*
 * Tests MenuContent over a model on fakes: the empty and populated history, the login toggle and
 * its failure, the progress line during an upload, the key hint, duplicate names, each entry's
 * effect on the model, browser, settings callback and updater, and that rebuilds wait for the next
 * event-loop turn. Expected menus are assembled from MenuScenario pieces and compared with
 * outline, line for line; some tests also save a picture of the popped-up menu.
 */
#include "PellixDava/ui/MenuContent.hpp"

#include "MenuScenario.hpp"
#include "Pictures.hpp"

#include "PellixDava/model/NoUpdater.hpp"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellix::testing {
namespace {

using namespace std::chrono_literals;
using namespace MenuScenario;
using app::LoginItem;
using app::MenuContent;

// Updater double: canCheckForUpdates reports can, checkForUpdates only counts calls, and set
// changes can and then calls every registered observer.
class FakeUpdater : public app::Updater {
  public:
    bool canCheckForUpdates() const override { return can; }
    void checkForUpdates() override { ++checks; }
    void observe(std::function<void()> observer) override { observers.push_back(observer); }

    // Changes canCheckForUpdates() and says so, as the updater does.
    void set(bool value) {
        can = value;
        for (const auto& observer : observers) {
            observer();
        }
    }

    bool can = true;
    int checks = 0;
    std::vector<std::function<void()>> observers;
};

bool has(const MenuOutline& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The menu over a model on fakes, its uploads sent to the rig's scripted server.
class MenuContentTest : public ::testing::Test, public ModelRig {
  protected:
    // The model past its first key check or limits query, which the server fails.
    void open(app::Updater& with) {
        model = startModel();
        // The lambda stands in for showing the settings window and only counts how often it is
        // called.
        content = std::make_unique<MenuContent>(*model, with, clock, [this] { ++settingsShown; });
    }
    void open() { open(noUpdater); }

    // The menu once the rebuild the model's changes asked for has run.
    MenuOutline shown() {
        // Model changes ask for the rebuild through the Qt event loop, so pending events are
        // processed first; without this the outline would show the menu from before the change.
        QCoreApplication::processEvents();
        return outline(content->menu());
    }

    // Saves the menu as it pops up, for a person to look at.
    void picture(const QString& name) {
        content->menu().popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        savePicture(content->menu(), name);
        content->menu().hide();
    }

    // The action reached through these titles, as shown, from the top of the menu.
    QAction* action(std::initializer_list<std::string> titles) {
        QCoreApplication::processEvents();
        const QMenu* menu = &content->menu();
        QAction* found = nullptr;
        for (const auto& title : titles) {
            // Reset for each title, so a title missing at any level reports a failure instead of
            // returning the previous level's action.
            found = nullptr;
            for (QAction* candidate : menu->actions()) {
                // Titles are matched with && turned into &, so a name such as Tom & Jerry.pdf
                // matches as shown; a lone access-key & is left in place here.
                if (candidate->text().replace("&&", "&").toStdString() == title) {
                    found = candidate;
                    break;
                }
            }
            if (found == nullptr) {
                ADD_FAILURE() << "no entry " << title;
                return nullptr;
            }
            // Descends into the found entry's submenu for the next title; after the last title it
            // may be null and is not used.
            menu = found->menu();
        }
        return found;
    }

    // Chooses "Upload clipboard" with a picture on the clipboard, and lets the upload run to
    // its end. The server answers with the replies the test set.
    void uploadAPicture() {
        pasteboard.representations["image/png"] = "picture";
        action({"Upload clipboard"})->trigger();
        // Drains the rig's queue so the upload's follow-up steps run before the test looks at the
        // menu.
        queue.runUntilIdle();
    }

    app::NoUpdater noUpdater;
    std::shared_ptr<app::Model> model;
    std::unique_ptr<MenuContent> content;
    int settingsShown = 0;
};

TEST_F(MenuContentTest, WithAnEmptyHistoryShowsOneGreyLineBetweenTheSeparators) {
    open();
    // Nothing stored means the login item is off, hence ending(false).
    EXPECT_EQ(shown(), joined({{uploadEntry, "---", "~ Nothing uploaded yet"}, ending(false)}));
}

TEST_F(MenuContentTest, ShowsEveryUploadWithItsTimeLeftAndDeleteOnlyWithAKey) {
    // Both passes use the same rig; the second stores the same history again and then clears the
    // key, so only the Delete entries differ between them.
    for (const bool keyStored : {true, false}) {
        SCOPED_TRACE(keyStored ? "key stored" : "no key");
        storeThreeUploadsWithAKey(*this);
        if (!keyStored) {
            store().setKey(std::nullopt);
        }
        open();
        const MenuOutline expected =
            joined({{uploadEntry, "---"}, threeSubmenus(keyStored), ending(true)});
        EXPECT_EQ(shown(), expected);
        // The copy for D-Bus differs only in how titles are escaped.
        EXPECT_EQ(outline(content->exportedMenu()).size(), expected.size());
        if (keyStored) {
            picture(QStringLiteral("menu-three-uploads"));
        }
    }
}

TEST_F(MenuContentTest, OnlyAnEnabledLoginItemIsChecked) {
    for (const auto status : {LoginItem::Status::notRegistered, LoginItem::Status::requiresApproval,
                              LoginItem::Status::notFound}) {
        loginItem.current = status;
        open();
        EXPECT_TRUE(has(shown(), "[ ] Open at login"));
    }
}

TEST_F(MenuContentTest, ATogglingThatFailsLeavesTheCheckMarkAsItWas) {
    // The fake login item fails when toggled, so the check mark stays off and an error line
    // appears instead.
    loginItem.failing = true;
    open();
    action({"Open at login"})->trigger();
    const MenuOutline after = shown();
    EXPECT_TRUE(has(after, "[ ] Open at login"));
    EXPECT_TRUE(has(after, "~ Could not change this. The autostart entry in ~/.config/autostart "
                           "could not be written."));
}

TEST_F(MenuContentTest, DuringAnUploadTheFirstEntryShowsProgressAndCannotBeChosen) {
    store().setHistory(threeUploads(*this));
    open();
    // The rest of the menu during the upload: no key is stored, so no Delete entries, and the
    // login item is off.
    const MenuOutline during = joined({{"---"}, threeSubmenus(false), ending(false)});
    std::vector<MenuOutline> seen;
    // While the upload is on its way: the menu at 0 %, then after each progress report.
    session->beforeRequest = [&](const HttpRequest& request) {
        if (request.method != "POST") {
            return;
        }
        seen.push_back(shown());
        // A mid-way report of 0.575 shows as 57% and a report of 1.0 turns the line into
        // Finishing…; the queue runs after each so the model's update reaches the menu.
        for (const double fraction : {0.575, 1.0}) {
            session->lastProgress(fraction);
            queue.runUntilIdle();
            seen.push_back(shown());
            if (fraction < 1) {
                picture(QStringLiteral("menu-uploading"));
            }
        }
    };
    server.respond(201, filesAnswer({"shot.png"}));
    uploadAPicture();

    EXPECT_EQ(seen, (std::vector<MenuOutline>{
                        joined({{"~ Uploading 0%  <Meta+Shift+U>"}, during}),
                        joined({{"~ Uploading 57%  <Meta+Shift+U>"}, during}),
                        joined({{"~ Finishing…  <Meta+Shift+U>"}, during}),
                    }));
    // After the upload, shot.png with no expiry heads the history, and with no key stored the key
    // hint and Get a key… appear under the status line.
    EXPECT_EQ(shown(), joined({{uploadEntry, "---", "~ Link copied.", "---",
                                "~ Add a key to keep files 30 days and be able to delete them",
                                "Get a key…", "---"},
                               submenu("shot.png", "", false),
                               threeSubmenus(false),
                               ending(false)}));
}

TEST_F(MenuContentTest, GetAKeyDropsTheHintForGood) {
    open();
    // One reply for each of the two uploads below.
    server.respond(201, filesAnswer({"a.png"}));
    server.respond(201, filesAnswer({"b.png"}));
    uploadAPicture();
    action({"Get a key…"})->trigger();
    EXPECT_EQ(browser.opened, std::vector<std::string>{server.url("/app")});
    // A second upload after Get a key… brings a new status line; the hint must not come back with
    // it.
    uploadAPicture();
    // The status line goes after its six seconds; the hint does not come back.
    queue.advance(6s);
    EXPECT_EQ(shown(), joined({{uploadEntry, "---"},
                               submenu("b.png", "", false),
                               submenu("a.png", "", false),
                               ending(false)}));
}

TEST_F(MenuContentTest, TwoUploadsWithOneNameAreTwoSubmenusToldApartByTheirLinks) {
    store().setHistory({upload(*this, "same.png", "/f/first", std::nullopt),
                        upload(*this, "same.png", "/f/second", std::nullopt)});
    open();
    // Indices 2 and 3 follow the upload entry and the separator at 0 and 1.
    const QList<QAction*> top = content->menu().actions();
    ASSERT_EQ(top[2]->text(), "same.png");
    ASSERT_EQ(top[3]->text(), "same.png");
    for (const auto& [index, path] : {std::pair{2, "/f/first"}, std::pair{3, "/f/second"}}) {
        // Copy link is the first entry of each submenu; the copied URL shows which upload each
        // same-named submenu stands for.
        top[index]->menu()->actions()[0]->trigger();
        EXPECT_EQ(pasteboard.text(), server.url(path));
    }
}

TEST_F(MenuContentTest, EntriesCallTheModelTheWindowAndTheUpdater) {
    store().setHistory({upload(*this, "a [b].png", "/f/ab", std::nullopt)});
    store().setKey("plx_menu");
    FakeUpdater updater;
    open(updater);
    const std::string link = server.url("/f/ab");
    // With a key stored the submenu has Delete, and ending(false, true) expects the updater entry
    // enabled because the fake can check.
    EXPECT_EQ(shown(),
              joined({{uploadEntry, "---"}, submenu("a [b].png", "", true), ending(false, true)}));

    action({"a [b].png", "Copy link"})->trigger();
    EXPECT_EQ(pasteboard.text(), link);
    EXPECT_EQ(shown()[2], "~ Link copied.");

    action({"a [b].png", "Copy as Markdown"})->trigger();
    EXPECT_EQ(pasteboard.text(), "![a [b].png](" + link + ")");

    action({"a [b].png", "Open"})->trigger();
    EXPECT_EQ(browser.opened, std::vector<std::string>{link});

    server.respond(204);
    action({"a [b].png", "Delete"})->trigger();
    queue.runUntilIdle();
    EXPECT_EQ(requestsTo("/f/ab").back().method, "DELETE");
    EXPECT_EQ(shown(), joined({{uploadEntry, "---", "~ Deleted.", "---", "~ Nothing uploaded yet"},
                               ending(false, true)}));

    action({"Settings…"})->trigger();
    EXPECT_EQ(settingsShown, 1);

    action({"Open at login"})->trigger();
    EXPECT_EQ(loginItem.enables, 1);
    EXPECT_TRUE(has(shown(), "[x] Open at login"));

    action({"Check for Updates…"})->trigger();
    EXPECT_EQ(updater.checks, 1);

    // Upload clipboard ends in a posted toast here rather than an upload; the last posted toast is
    // compared in full.
    action({"Upload clipboard"})->trigger();
    ASSERT_FALSE(toasts.posted.empty());
    EXPECT_EQ(
        toasts.posted.back(),
        (PostedToast{"Not uploaded",
                     "Nothing on the clipboard to upload. Copy an image or a file first.", true}));
}

TEST_F(MenuContentTest, TheUpdaterEntryGreysWhileTheUpdaterCannotCheck) {
    FakeUpdater updater;
    open(updater);
    // The default ending ends with Quit, so the ending occupies the last six lines of the menu.
    ASSERT_EQ(shown().back(), "Quit Pellix Dava  <Ctrl+Q>");
    for (const bool can : {false, true}) {
        // Each set calls the menu's observer, and the rebuilt ending must grey or enable the
        // updater entry to match.
        updater.set(can);
        const MenuOutline lines = shown();
        EXPECT_EQ(MenuOutline(lines.end() - 6, lines.end()), ending(false, can));
    }
}

TEST_F(MenuContentTest, ChangesInOneTurnAreShownTogetherAtTheNextTurn) {
    open();
    model->say("first");
    model->say("second");
    // Nine lines is the menu from open(): three for the empty history and six for the ending, so
    // neither say has rebuilt it yet.
    EXPECT_EQ(outline(content->menu()).size(), 9u) << "not rebuilt within the turn";
    // After events are processed the single rebuild shows only the later message.
    EXPECT_EQ(shown()[2], "~ second");
}

} // namespace
} // namespace pellix::testing
