/*
 * Keeps the tray item's picture and tool tip in step with the model and the desktop palette, and
 * drops the application's own menu on a left click. Model changes and palette changes both go
 * through one coalesced job, so a burst of either ends in a single redraw.
 */
#include "PellixDava/ui/TrayIcon.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include "PellixDava/platform/dbus/StatusNotifierHost.hpp"
#include "PellixDava/ui/TrayPicture.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>

namespace pellix::app {

TrayIcon::TrayIcon(Model& model, MenuContent& menu, QObject* parent)
    : QObject(parent), model_(model), menu_(menu), exported_(StatusNotifierHost::registered()),
      redrawLater_([this] { redraw(); }) {
    // A desktop that shows the item over D-Bus gets the exported menu; otherwise Qt shows the
    // widget menu itself.
    item_.setContextMenu(exported_ ? &menu_.exportedMenu() : &menu_.menu());
    connect(&item_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    // The observer may outlive this object; the QPointer turns null once the job is destroyed, so
    // a late model change requests nothing.
    model_.observe([later = QPointer<CoalescedJob>(&redrawLater_)] {
        if (later) {
            later->request();
        }
    });
    // The panel's colours follow the desktop's palette.
    qApp->installEventFilter(this);
    redraw();
}

void TrayIcon::show() {
    item_.show();
}

QColor TrayIcon::inkColour() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

void TrayIcon::redraw() {
    const QString badge = model_.busy() ? QString::fromStdString(model_.badge()) : QString();
    const QColor colour = inkColour();
    // The picture is rebuilt only when there is none yet or the badge or colour changed, while the
    // tool tip is set on every call.
    if (item_.icon().isNull() || badge != drawnBadge_ || colour != drawnColour_) {
        item_.setIcon(TrayPicture::icon(colour, badge));
        drawnBadge_ = badge;
        drawnColour_ = colour;
    }
    item_.setToolTip(badge.isEmpty() ? shown(Texts::appName) : badge);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        redrawLater_.request();
    }
    // Palette changes are only noted, never consumed, so other objects still receive them.
    return QObject::eventFilter(watched, event);
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    // Right click shows the context menu by itself. On Wayland a client cannot place a popup
    // of its own there; the panel shows the exported menu instead.
    if (reason != QSystemTrayIcon::Trigger ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    menu_.menu().popup(QCursor::pos());
}

} // namespace pellix::app
