#pragma once

#include "PellixDava/model/Model.hpp"
#include "PellixDava/ui/CoalescedJob.hpp"
#include "PellixDava/ui/MenuContent.hpp"

#include <QColor>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace pellix::app {

// The application's item in the panel: the mark in the panel's text colour, or the upload's
// progress while one runs. The item is a menu, not a window: a left click drops the same menu
// as a right click.
class TrayIcon : public QObject {
    Q_OBJECT

  public:
    // Make it only once a tray is there (TrayHost::available()).
    TrayIcon(Model& model, MenuContent& menu, QObject* parent = nullptr);

    void show();

    QSystemTrayIcon& item() { return item_; }
    // Whether a desktop shows the item and its menu over D-Bus, rather than as an X11 icon.
    bool exported() const { return exported_; }
    // The colour the picture is drawn in: the text colour of the current palette.
    static QColor inkColour();
    // Draws the item from the model now; otherwise it follows the model one turn later.
    void redraw();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    Model& model_;
    MenuContent& menu_;
    // Settled before item_ is made: Qt chooses the D-Bus item then, by the same question.
    bool exported_;
    QSystemTrayIcon item_;
    CoalescedJob redrawLater_;
    QString drawnBadge_;
    QColor drawnColour_;
};

} // namespace pellix::app
