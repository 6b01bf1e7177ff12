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
    // How a title is put into an action's text so that it reads as given.
    enum class Titles {
        // For a QMenu shown as a widget, where a lone "&" marks an access key.
        shown,
        // For a QMenu a desktop shows over D-Bus (com.canonical.dbusmenu). Qt turns the first
        // "&" of the text into the "_" that marks an access key there and passes the rest
        // through, so an "_" of the title would mark one too.
        exported,
    };

    MenuSync(QMenu& menu, Titles titles, QObject* parent = nullptr);

    // The action text that reads as `title`.
    static QString text(const QString& title, Titles titles);

    void write(const std::vector<MenuEntry>& entries);

  private:
    static bool sameShape(const QMenu& menu, const std::vector<MenuEntry>& entries);
    void update(QMenu& menu, const std::vector<MenuEntry>& entries);
    void fill(QMenu& menu, const std::vector<MenuEntry>& entries);
    void empty(QMenu& menu);
    void set(QAction& action, const MenuEntry& entry);
    void run(const QAction* action);

    QMenu& menu_;
    Titles titles_;
    std::unordered_map<const QAction*, std::function<void()>> actions_;
};

} // namespace pellix::app
