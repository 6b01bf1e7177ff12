#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellix::app {

// One line of a menu as plain data: what MenuSync writes into a QMenu. Only what a desktop can
// also show over D-Bus: titles, separators, submenus, check marks and shortcuts.
struct MenuEntry {
    enum class Kind { item, separator, submenu };

    Kind kind = Kind::item;
    QString title;
    bool enabled = true;
    // A toggle when set, with its check mark.
    std::optional<bool> checked;
    QKeySequence shortcut;
    std::vector<MenuEntry> children;
    std::function<void()> action;

    static MenuEntry item(QString title, std::function<void()> action,
                          const QKeySequence& shortcut = {}, bool enabled = true) {
        return {Kind::item, std::move(title), enabled, std::nullopt, shortcut,
                {},         std::move(action)};
    }
    // A grey line that cannot be chosen.
    static MenuEntry text(QString title) {
        return {Kind::item, std::move(title), false, std::nullopt, {}, {}, {}};
    }
    static MenuEntry toggle(QString title, bool on, std::function<void()> action) {
        return {Kind::item, std::move(title), true, on, {}, {}, std::move(action)};
    }
    static MenuEntry separator() { return {Kind::separator, {}, true, std::nullopt, {}, {}, {}}; }
    static MenuEntry submenu(QString title, std::vector<MenuEntry> children) {
        return {Kind::submenu, std::move(title), true, std::nullopt, {}, std::move(children), {}};
    }
};

} // namespace pellix::app
