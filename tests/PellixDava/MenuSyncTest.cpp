/*
 * Tests MenuSync, which writes a list of MenuEntry values into the fixture's QMenu. Each test
 * writes through `sync`, reads the menu back as MenuOutline lines with outline(), then triggers
 * actions to see which job runs. The tests check three behaviours: a second write of the same
 * shape keeps every QAction and submenu and only changes their text, state and job; a write of
 * another shape refills the menu; and a job may rewrite the menu while its own action is being
 * triggered.
 */
#include "PellixDava/ui/MenuSync.hpp"

#include "MenuOutline.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using testing::MenuOutline;
using testing::outline;

// Searches only the menu's top-level actions, not submenus, and compares the exact text. It
// returns the first match, or nullptr when nothing matches.
QAction* find(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

class MenuSyncTest : public ::testing::Test {
  protected:
    // A menu in the shape of the application's: a title that changes, a grey line, a submenu,
    // a toggle; `title` and `on` vary between writes of the same shape.
    std::vector<MenuEntry> entries(const QString& title, bool on, int& choices) {
        // The first item's job captures `choices` by reference, so the caller's counter must
        // outlive the menu until the next write. Its enabled flag is `!on`, which is why the
        // second write below shows it greyed ("~ Uploading 57%").
        return {
            MenuEntry::item(
                title, [&choices] { ++choices; }, QKeySequence(Qt::CTRL | Qt::Key_Q), !on),
            MenuEntry::separator(),
            MenuEntry::text(QStringLiteral("Tom & Jerry")),
            MenuEntry::submenu(QStringLiteral("a.png  ·  3h"),
                               {MenuEntry::text(QStringLiteral("Gone in 3h")),
                                MenuEntry::separator(),
                                MenuEntry::item(QStringLiteral("Copy link"), [] {})}),
            MenuEntry::toggle(QStringLiteral("Open at login"), on, [] {}),
        };
    }

    // Declared before `sync`, so the menu is built first and destroyed last.
    QMenu menu;
    MenuSync sync{menu, MenuSync::Titles::shown};
};

TEST_F(MenuSyncTest, WritesEveryKindOfEntry) {
    int choices = 0;
    sync.write(entries(QStringLiteral("Upload clipboard"), false, choices));
    EXPECT_EQ(outline(menu), (MenuOutline{
                                 "Upload clipboard  <Ctrl+Q>",
                                 "---",
                                 "~ Tom & Jerry",
                                 "> a.png  ·  3h",
                                 "    ~ Gone in 3h",
                                 "    ---",
                                 "    Copy link",
                                 "[ ] Open at login",
                             }));
    // The first action is the item, so triggering it runs the first write's job exactly once.
    menu.actions().first()->trigger();
    EXPECT_EQ(choices, 1);
}

TEST_F(MenuSyncTest, SameShapeChangesTheActionsInPlace) {
    int first = 0;
    int second = 0;
    sync.write(entries(QStringLiteral("Upload clipboard"), false, first));
    // The action pointers are kept so the second write can be checked for reusing the same
    // objects, not merely for matching text.
    const QList<QAction*> before = menu.actions();
    QMenu* submenu = before[3]->menu();

    sync.write(entries(QStringLiteral("Uploading 57%"), true, second));
    // Identical pointers in the same order show that no action was recreated.
    EXPECT_EQ(menu.actions(), before);
    EXPECT_EQ(before[3]->menu(), submenu);
    EXPECT_EQ(outline(menu)[0], "~ Uploading 57%  <Ctrl+Q>");
    EXPECT_EQ(outline(menu).back(), "[x] Open at login");

    // The action runs the job of the latest write.
    before[0]->setEnabled(true);
    // The second write left this item disabled. It is enabled here so the trigger checks which job
    // the action holds, not its state.
    before[0]->trigger();
    // The first write's job no longer runs: the action now holds only the latest job.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(MenuSyncTest, AnotherShapeRefillsTheMenu) {
    int choices = 0;
    sync.write(entries(QStringLiteral("Upload clipboard"), false, choices));
    // Three entries replace the five-entry shape, so this write cannot be done in place.
    sync.write({MenuEntry::text(QStringLiteral("Nothing uploaded yet")), MenuEntry::separator(),
                MenuEntry::item(QStringLiteral("Quit"), [&choices] { choices += 10; })});
    EXPECT_EQ(outline(menu), (MenuOutline{"~ Nothing uploaded yet", "---", "Quit"}));
    // The new job adds 10. A result of 1 or 11 would mean the old job ran instead of, or as well
    // as, the new one.
    find(menu, QStringLiteral("Quit"))->trigger();
    EXPECT_EQ(choices, 10);
}

TEST_F(MenuSyncTest, AJobMayRewriteTheMenuThatRunsIt) {
    int choices = 0;
    // The job rewrites the menu while the action that runs it is still being triggered.
    sync.write({MenuEntry::item(QStringLiteral("Get a key…"), [&] {
        sync.write({MenuEntry::text(QStringLiteral("gone"))});
        ++choices;
    })});
    find(menu, QStringLiteral("Get a key…"))->trigger();
    // Flushes deferred deletions, so any action the rewrite handed to deleteLater is really gone
    // before the menu is read back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(outline(menu), MenuOutline{"~ gone"});
}

} // namespace
} // namespace pellix::app
