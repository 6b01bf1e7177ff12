#include "PellixDava/ui/MenuContent.hpp"

#include "ExpectedMenu.hpp"
#include "MenuRig.hpp"
#include "Pictures.hpp"

#include "PellixDava/model/NoUpdater.hpp"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellix::testing {
namespace {

using namespace std::chrono_literals;
using app::LoginItem;
using app::MenuContent;
using namespace ExpectedMenu;

class FakeUpdater : public app::Updater {
  public:
    bool canCheckForUpdates() const override { return can; }
    void checkForUpdates() override { ++checks; }

    bool can = true;
    int checks = 0;
};

bool has(const MenuOutline& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MenuContentTest : public ::testing::Test, public MenuRig {
  protected:
    void open(app::Updater& with) {
        model = makeModel();
        content = std::make_unique<MenuContent>(*model, with, clock, [this] { ++settingsShown; });
    }
    void open() { open(noUpdater); }

    // The menu once the rebuild the model's changes asked for has run.
    MenuOutline shown() {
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
            found = nullptr;
            for (QAction* candidate : menu->actions()) {
                const QString text = candidate->text().replace("&&", "&");
                if (text.toStdString() == title) {
                    found = candidate;
                    break;
                }
            }
            if (found == nullptr) {
                ADD_FAILURE() << "no entry " << title;
                return nullptr;
            }
            menu = found->menu();
        }
        return found;
    }

    app::NoUpdater noUpdater;
    std::shared_ptr<app::Model> model;
    std::unique_ptr<MenuContent> content;
    int settingsShown = 0;
};

TEST_F(MenuContentTest, WithAnEmptyHistoryShowsOneGreyLineBetweenTheSeparators) {
    open();
    EXPECT_EQ(shown(), joined({{uploadEntry, "---", "~ Nothing uploaded yet"}, ending(false)}));
}

TEST_F(MenuContentTest, ShowsEveryUploadWithItsTimeLeftAndDeleteOnlyWithAKey) {
    for (const bool keyStored : {true, false}) {
        SCOPED_TRACE(keyStored ? "key stored" : "no key");
        store().setHistory(threeUploads());
        store().setKey(keyStored ? std::optional<std::string>("plx_menu") : std::nullopt);
        loginItem.current = LoginItem::Status::enabled;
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

TEST_F(MenuContentTest, DuringAnUploadTheFirstEntryShowsProgressAndCannotBeChosen) {
    store().setHistory(threeUploads());
    pasteboard.representations["image/png"] = "not really a picture";
    answerUploadOf("shot.png");
    open();

    action({"Upload clipboard"})->trigger();
    const MenuOutline during = joined({{"---"}, threeSubmenus(false), ending(false)});
    EXPECT_EQ(shown(), joined({{"~ Uploading 0%  <Meta+Shift+U>"}, during}));

    queue.runWork();
    ASSERT_TRUE(session->progress);
    session->progress(0.575);
    queue.queue.runUntilIdle();
    EXPECT_EQ(shown(), joined({{"~ Uploading 57%  <Meta+Shift+U>"}, during}));
    picture(QStringLiteral("menu-uploading"));

    session->progress(1.0);
    queue.queue.runUntilIdle();
    EXPECT_EQ(shown(), joined({{"~ Finishing…  <Meta+Shift+U>"}, during}));

    queue.finish();
    EXPECT_EQ(shown(), joined({{uploadEntry, "---", "~ Link copied.", "---",
                                "~ Add a key to keep files 30 days and be able to delete them",
                                "Get a key…", "---"},
                               submenu("shot.png", "", false),
                               threeSubmenus(false),
                               ending(false)}));
}

TEST_F(MenuContentTest, GetAKeyDropsTheHintForGood) {
    for (const std::string name : {"a.png", "b.png"}) {
        pasteboard.representations["image/png"] = "picture";
        answerUploadOf(name);
        if (!model) {
            open();
        }
        action({"Upload clipboard"})->trigger();
        queue.runWork();
        queue.finish();
        if (name == "a.png") {
            action({"Get a key…"})->trigger();
            EXPECT_EQ(browser.opened, std::vector<std::string>{std::string(host) + "app"});
        }
        // The status line goes after its six seconds; the hint does not come back.
        queue.queue.advance(6s);
        EXPECT_EQ(shown(), joined({{uploadEntry, "---"},
                                   submenu(name, "", false),
                                   name == "b.png" ? submenu("a.png", "", false) : MenuOutline{},
                                   ending(false)}))
            << name;
    }
}

TEST_F(MenuContentTest, TwoUploadsWithOneNameAreTwoSubmenusToldApartByTheirLinks) {
    store().setHistory({upload("same.png", "f/first", std::nullopt),
                        upload("same.png", "f/second", std::nullopt)});
    open();
    const QList<QAction*> top = content->menu().actions();
    ASSERT_EQ(top[2]->text(), "same.png");
    ASSERT_EQ(top[3]->text(), "same.png");
    for (const auto& [index, path] : {std::pair{2, "f/first"}, std::pair{3, "f/second"}}) {
        top[index]->menu()->actions()[0]->trigger();
        EXPECT_EQ(pasteboard.text(), std::string(host) + path);
    }
}

TEST_F(MenuContentTest, EntriesCallTheModelTheWindowAndTheUpdater) {
    store().setHistory({upload("a [b].png", "f/ab", std::nullopt)});
    store().setKey("plx_menu");
    FakeUpdater updater;
    open(updater);
    EXPECT_EQ(shown(),
              joined({{uploadEntry, "---"}, submenu("a [b].png", "", true), ending(false, true)}));

    action({"a [b].png", "Copy link"})->trigger();
    EXPECT_EQ(pasteboard.text(), std::string(host) + "f/ab");
    EXPECT_EQ(shown()[2], "~ Link copied.");

    action({"a [b].png", "Copy as Markdown"})->trigger();
    EXPECT_EQ(pasteboard.text(), "![a [b].png](" + std::string(host) + "f/ab)");

    action({"a [b].png", "Open"})->trigger();
    EXPECT_EQ(browser.opened, std::vector<std::string>{std::string(host) + "f/ab"});

    action({"a [b].png", "Delete"})->trigger();
    queue.runWork();
    EXPECT_EQ(session->requests.back(), "DELETE " + std::string(host) + "f/ab");

    action({"Settings…"})->trigger();
    EXPECT_EQ(settingsShown, 1);

    action({"Open at login"})->trigger();
    EXPECT_EQ(loginItem.enables, 1);
    EXPECT_TRUE(has(shown(), "[x] Open at login"));

    action({"Check for Updates…"})->trigger();
    EXPECT_EQ(updater.checks, 1);

    pasteboard.representations.clear();
    action({"Upload clipboard"})->trigger();
    ASSERT_FALSE(toasts.posted.empty());
    EXPECT_EQ(
        toasts.posted.back(),
        (PostedToast{"Not uploaded",
                     "Nothing on the clipboard to upload. Copy an image or a file first.", true}));
}

TEST_F(MenuContentTest, ChangesInOneTurnAreShownTogetherAtTheNextTurn) {
    open();
    model->say("first");
    model->say("second");
    EXPECT_EQ(outline(content->menu()).size(), 9u) << "not rebuilt within the turn";
    EXPECT_EQ(shown()[2], "~ second");
}

} // namespace
} // namespace pellix::testing
