/*
 * Tests QtMoveAlert. box() builds a QMessageBox from a MoveAlert::Request, and run() shows that
 * box and returns which button was taken and whether the checkbox was ticked. run() only returns
 * once the box is answered, so answered() first starts a 10 ms QTimer. That timer finds the
 * visible box and acts as the user exactly once.
 */
#include "PellixDava/ui/QtMoveAlert.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pellix::app {
namespace {

// Two buttons and a checkbox text, in the informational style.
const MoveAlert::Request offer{"Move Pellix Dava to Applications?",
                               "From Applications it can update itself.",
                               {"Move to Applications", "Not Now"},
                               "Don't ask again",
                               MoveAlert::Style::informational};
// No buttons and no checkbox text, in the warning style.
const MoveAlert::Request failure{
    "Pellix Dava could not be moved", "It could not.", {}, {}, MoveAlert::Style::warning};

// Gives the first visible top-level message box, or nullptr until run() has shown one.
QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Only a key press is sent, synchronously; the box acts on Return and Escape when it receives it.
void press(QMessageBox& box, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&box, &down);
}

// Runs the alert while `user` answers the box once it shows.
MoveAlert::Answer answered(const MoveAlert::Request& request,
                           const std::function<void(QMessageBox&)>& user) {
    // Guards against acting twice, since the box can still be visible on the next tick.
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QMessageBox* box = shownBox(); box && !acted) {
            acted = true;
            EXPECT_TRUE(box->isModal());
            user(*box);
        }
    });
    // The timer has to be running before run() starts waiting for the answer.
    poll.start(10);
    QtMoveAlert alert;
    return alert.run(request);
}

TEST(QtMoveAlert, ShowsTheOfferWithTheFirstButtonAsDefault) {
    const auto box = QtMoveAlert::box(offer);
    EXPECT_EQ(box->windowTitle(), "Pellix Dava");
    EXPECT_EQ(box->text(), "Move Pellix Dava to Applications?");
    EXPECT_EQ(box->informativeText(), "From Applications it can update itself.");
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "Don't ask again");
    EXPECT_FALSE(box->checkBox()->isChecked());
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "Move to Applications");
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), "Not Now");
    // The informational style must not show the warning icon.
    EXPECT_NE(box->icon(), QMessageBox::Warning);

    const auto warning = QtMoveAlert::box(failure);
    EXPECT_EQ(warning->icon(), QMessageBox::Warning);
    // An empty checkbox text gives a box with no checkbox.
    EXPECT_EQ(warning->checkBox(), nullptr);
}

TEST(QtMoveAlert, AnswersWithTheButtonAndTheBox) {
    struct Case {
        const char* what;
        MoveAlert::Request request;
        std::function<void(QMessageBox&)> user;
        std::size_t button;
        bool checked;
    };
    // Button indexes follow the request's list: 0 is "Move to Applications" and 1 is "Not Now".
    // Return takes the default (0), while Escape and closing take the escape button (1). The
    // checkbox state comes back as the user left it.
    const Case cases[] = {
        {"move, ticked", offer,
         [](QMessageBox& box) {
             box.checkBox()->click();
             buttonTitled(box, "Move to Applications")->click();
         },
         0, true},
        {"not now, ticked", offer,
         [](QMessageBox& box) {
             box.checkBox()->click();
             buttonTitled(box, "Not Now")->click();
         },
         1, true},
        {"Return", offer, [](QMessageBox& box) { press(box, Qt::Key_Return); }, 0, false},
        {"Escape", offer, [](QMessageBox& box) { press(box, Qt::Key_Escape); }, 1, false},
        {"closed", offer, [](QMessageBox& box) { box.close(); }, 1, false},
        {"the failure's OK", failure,
         [](QMessageBox& box) {
             // A request with an empty button list still shows exactly one button, and its index
             // is 0.
             ASSERT_EQ(box.buttons().size(), 1);
             box.buttons().front()->click();
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = answered(c.request, c.user);
        EXPECT_EQ(answer.button, c.button);
        EXPECT_EQ(answer.checked, c.checked);
    }
}

} // namespace
} // namespace pellix::app
