#pragma once

#include "PellixDava/ui/MenuEntry.hpp"

#include <QObject>

#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;

namespace pellix::app {

// Writes a list of entries into a QMenu. When the list has the shape the menu already has
// (the same kinds, toggles and submenus in the same places) the actions are changed in place:
// an open submenu stays open while progress ticks, and a desktop showing the menu over D-Bus
// sees properties change instead of a new menu. Otherwise the menu is emptied and refilled.
class MenuSync : public QObject {
    Q_OBJECT

  public:
    explicit MenuSync(QMenu& menu, QObject* parent = nullptr);

    void write(const std::vector<MenuEntry>& entries);

  private:
    static bool sameShape(const QMenu& menu, const std::vector<MenuEntry>& entries);
    void update(QMenu& menu, const std::vector<MenuEntry>& entries);
    void fill(QMenu& menu, const std::vector<MenuEntry>& entries);
    void empty(QMenu& menu);
    void set(QAction& action, const MenuEntry& entry);
    void run(const QAction* action);

    QMenu& menu_;
    std::unordered_map<const QAction*, std::function<void()>> actions_;
};

} // namespace pellix::app
