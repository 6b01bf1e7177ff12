/*
 * Tests the toast card and the window that shows it. ToastWidget keeps a fixed width, grows taller
 * as a long detail wraps, and is saved as pictures. QtToastPanel shows a frameless tooltip-type
 * window that leaves keyboard focus where it was and cuts its corners out with a mask. The panel
 * reports a click through the callback given to show, and reports the end of a fade only when that
 * fade runs to its end.
 */
#include "PellixDava/ui/ToastWidget.hpp"
#include "PellixDava/ui/QtToastPanel.hpp"
#include "PellixDava/ui/ToastIcon.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/Pictures.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

const Toast success{"Link copied.", "holiday-photo.png", false};
// Long enough that the detail must wrap over at least three lines at the card's width.
const Toast longFailure{
    "Not uploaded",
    "holiday-video.mov is 1.2 GB. Without a key the service takes files up to 100 MB; add a "
    "key in Settings to send up to 5 GB per file.",
    true};

TEST(ToastWidget, IsFixedWidthAndALongDetailWrapsIntoATallerCard) {
    ToastWidget widget(ToastIcon::icon());
    widget.setToast(success);
    const QSize one = widget.fittingSize();
    widget.setToast(longFailure);
    const QSize several = widget.fittingSize();

    EXPECT_EQ(one.width(), 340);
    EXPECT_EQ(several.width(), 340);
    // Margins and the 36-pixel icon at least.
    EXPECT_GE(one.height(), 14 + 36 + 14);
    EXPECT_GT(several.height(), one.height());
    // fittingSize also resizes the widget, so it ends at the size of the last toast set.
    EXPECT_EQ(widget.size(), several);

    const auto labels = widget.findChildren<QLabel*>();
    const auto detail = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().startsWith(u"holiday-video");
    });
    ASSERT_NE(detail, labels.end());
    // Label geometry is only laid out once the widget is shown and its events are processed.
    widget.show();
    QCoreApplication::processEvents();
    // 14 pixels is the right margin: the detail stays inside the card instead of widening it.
    EXPECT_LE((*detail)->geometry().right(), 340 - 14);
    EXPECT_GE((*detail)->height(), 3 * (*detail)->fontMetrics().lineSpacing());
}

TEST(ToastWidget, Pictures) {
    for (const auto& [toast, name] :
         {std::pair{success, "toast-success"}, std::pair{longFailure, "toast-failure"}}) {
        ToastWidget widget(ToastIcon::icon());
        widget.setTranslucent(true);
        widget.setAttribute(Qt::WA_TranslucentBackground);
        widget.setToast(toast);
        EXPECT_FALSE(testing::savePicture(widget, QString::fromLatin1(name)).isEmpty());
    }
}

class QtToastPanelTest : public ::testing::Test {
  protected:
    QtToastPanel panel{false, ToastIcon::icon()};
    // Counted by the click callback that a test passes to show.
    int clicks = 0;
};

TEST_F(QtToastPanelTest, IsAFramelessWindowThatNeverTakesTheFocus) {
    QLineEdit typing;
    typing.show();
    typing.activateWindow();
    typing.setFocus();
    // Focus must be on the line edit first, so the later checks show that the panel did not take
    // it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return typing.hasFocus(); }));

    const Size size = panel.show(longFailure, [this] { ++clicks; });
    panel.setFrame({400, 44, size.width, size.height});
    panel.setAlpha(1);
    panel.orderFront();
    QWidget& window = panel.window();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isVisible(); }));

    EXPECT_EQ(window.geometry(), QRect(400, 44, 340, static_cast<int>(size.height)));
    EXPECT_EQ(window.windowType(), Qt::ToolTip);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(typing.hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &typing);
    // Opaque without a compositor: the rounded corners are cut out of the window.
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(170, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(14, 14)));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20),
                      window.mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20),
                        window.mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A press then a release make one click, which runs the callback once.
    QApplication::sendEvent(&window, &press);
    QApplication::sendEvent(&window, &release);
    EXPECT_EQ(clicks, 1);

    panel.orderOut();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtToastPanelTest, OnlyAFadeThatRunsToItsEndReportsIt) {
    panel.show(success, [] {});
    panel.setAlpha(1);
    panel.orderFront();

    int replacedEnded = 0;
    int ended = 0;
    // The second fadeTo replaces the first, whose end callback must never run, even though it had
    // 5 seconds to go.
    panel.fadeTo(0, std::chrono::duration<double>(5), [&] { ++replacedEnded; });
    panel.fadeTo(0, std::chrono::duration<double>(0.03), [&] { ++ended; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return ended == 1; }));
    EXPECT_EQ(panel.alpha(), 0);

    // Setting the alpha stops a fade without an end.
    panel.fadeTo(1, std::chrono::duration<double>(0.03), [&] { ++ended; });
    // setAlpha during the fade cancels it: waiting 200 ms brings no end report, and the alpha
    // stays at 0.5.
    panel.setAlpha(0.5);
    EXPECT_FALSE(
        testing::processEventsUntil([&] { return ended == 2; }, std::chrono::milliseconds(200)));
    EXPECT_EQ(replacedEnded, 0);
    EXPECT_NEAR(panel.alpha(), 0.5, 0.01);
}

} // namespace
} // namespace pellix::app
