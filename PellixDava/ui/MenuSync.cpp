/*
 * Writes a list of MenuEntry values into a QMenu, reusing the existing actions when the shape
 * matches and rebuilding the menu otherwise. sameShape compares counts, kinds, checkability and
 * submenus, recursively. update then changes only texts, states and shortcuts, while fill creates
 * actions and connects their triggers to run. Jobs are kept in actions_, keyed by action, so set
 * can replace an action's job without reconnecting it.
 */
#include "PellixDava/ui/MenuSync.hpp"

#include <QAction>
#include <QMenu>

namespace pellix::app {

namespace {

MenuEntry::Kind kindOf(const QAction& action) {
    if (action.isSeparator()) {
        return MenuEntry::Kind::separator;
    }
    return action.menu() ? MenuEntry::Kind::submenu : MenuEntry::Kind::item;
}

} // namespace

MenuSync::MenuSync(QMenu& menu, Titles titles, QObject* parent)
    : QObject(parent), menu_(menu), titles_(titles) {}

// For a widget, "Q&A" becomes "Q&&A", since a single "&" would mark an access key. For D-Bus, "a_b
// & c" becomes "&a__b & c".
QString MenuSync::text(const QString& title, Titles titles) {
    QString text = title;
    if (titles == Titles::shown) {
        return text.replace(QLatin1Char('&'), QLatin1String("&&"));
    }
    // "__" is a literal "_" over D-Bus, and "&" needs no escape there. A leading "&" takes the
    // conversion Qt makes, leaving the title's own ampersands alone; it marks the first
    // letter as the access key, which the desktop underlines at most.
    text.replace(QLatin1Char('_'), QLatin1String("__"));
    if (text.contains(QLatin1Char('&'))) {
        text.prepend(QLatin1Char('&'));
    }
    return text;
}

void MenuSync::write(const std::vector<MenuEntry>& entries) {
    // With the same shape the QAction objects stay and only their properties change.
    if (sameShape(menu_, entries)) {
        update(menu_, entries);
        return;
    }
    empty(menu_);
    fill(menu_, entries);
}

bool MenuSync::sameShape(const QMenu& menu, const std::vector<MenuEntry>& entries) {
    const QList<QAction*> actions = menu.actions();
    // A different count always means rebuilding.
    if (actions.size() != static_cast<qsizetype>(entries.size())) {
        return false;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const QAction& action = *actions[static_cast<qsizetype>(index)];
        const MenuEntry& entry = entries[index];
        // An item that becomes a toggle, or stops being one, counts as a new shape.
        if (kindOf(action) != entry.kind || action.isCheckable() != entry.checked.has_value()) {
            return false;
        }
        // Submenus must match all the way down.
        if (entry.kind == MenuEntry::Kind::submenu && !sameShape(*action.menu(), entry.children)) {
            return false;
        }
    }
    return true;
}

void MenuSync::update(QMenu& menu, const std::vector<MenuEntry>& entries) {
    const QList<QAction*> actions = menu.actions();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        QAction& action = *actions[static_cast<qsizetype>(index)];
        const MenuEntry& entry = entries[index];
        // Separators carry nothing to update.
        if (entry.kind == MenuEntry::Kind::submenu) {
            // A submenu's title lives on its QMenu, and its enabled state on the action that opens
            // it.
            action.menu()->setTitle(text(entry.title, titles_));
            action.setEnabled(entry.enabled);
            update(*action.menu(), entry.children);
        } else if (entry.kind == MenuEntry::Kind::item) {
            set(action, entry);
        }
    }
}

void MenuSync::fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case MenuEntry::Kind::submenu: {
            // The submenu's action is enabled or disabled like an item, then the submenu is filled
            // from the entry's children.
            QMenu* submenu = menu.addMenu(text(entry.title, titles_));
            submenu->menuAction()->setEnabled(entry.enabled);
            fill(*submenu, entry.children);
            break;
        }
        case MenuEntry::Kind::item: {
            // Created with empty text; set fills in every property.
            QAction* action = menu.addAction(QString());
            set(*action, entry);
            // The job is looked up when the action triggers, so later calls to set change what
            // runs without a new connection.
            connect(action, &QAction::triggered, this, [this, action] { run(action); });
            break;
        }
        }
    }
}

void MenuSync::empty(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        menu.removeAction(action);
        // Dropping the job means a trigger still queued for this action finds nothing in run.
        actions_.erase(action);
        // Later, not now: the action being emptied away may be the one whose job is running.
        if (QMenu* submenu = action->menu()) {
            empty(*submenu);
            submenu->deleteLater();
        } else if (action->parent() == &menu) {
            action->deleteLater();
        }
    }
}

void MenuSync::set(QAction& action, const MenuEntry& entry) {
    action.setText(text(entry.title, titles_));
    action.setEnabled(entry.enabled);
    action.setCheckable(entry.checked.has_value());
    // Plain items are left unchecked.
    action.setChecked(entry.checked.value_or(false));
    action.setShortcut(entry.shortcut);
    // Text entries store an empty function, which run ignores.
    actions_[&action] = entry.action;
}

void MenuSync::run(const QAction* action) {
    const auto found = actions_.find(action);
    // The action was removed, or it is a text entry with no job.
    if (found == actions_.end() || !found->second) {
        return;
    }
    // A copy: the job may write the menu anew, replacing the stored one while it runs.
    const std::function<void()> job = found->second;
    job();
}

} // namespace pellix::app
