#pragma once

#include "MenuOutline.hpp"

#include <QDBusConnection>
#include <QImage>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellix::testing {

// Reads a StatusNotifierItem and its com.canonical.dbusmenu menu the way a panel does.
class DBusMenuReader {
  public:
    DBusMenuReader(QDBusConnection connection, QString itemService);

    // A property of the item's org.kde.StatusNotifierItem interface.
    QVariant itemProperty(const QString& name) const;
    // The item's tool tip title.
    QString toolTipTitle() const;
    // The item's icon at each size it offers, as ARGB32 images.
    std::vector<QImage> icons() const;
    // The item's whole menu from GetLayout, one line per entry as MenuOutline writes them; an
    // error line when the menu cannot be read. Remembers each entry's id by its line.
    MenuOutline layout();
    // Sends the "clicked" event to the entry read as `line`; false when there is none.
    bool click(const std::string& line) const;

  private:
    QDBusConnection connection_;
    QString service_;
    QString menuPath_;
    std::map<std::string, int> ids_;
};

} // namespace pellix::testing
