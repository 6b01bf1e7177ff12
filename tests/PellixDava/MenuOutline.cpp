/*
 * Turns a QMenu into one text line per action, depth first, with each submenu's entries right
 * after its own line and one level deeper; describe gathers each action's state and outlineLine
 * formats it.
 */
#include "MenuOutline.hpp"

#include <QAction>
#include <QMenu>

namespace pellix::testing {

namespace {

// What the menu shows: "&&" is a literal ampersand, a lone "&" marks an access key.
std::string shown(QString text) {
    QString result;
    for (qsizetype index = 0; index < text.size(); ++index) {
        // A lone & is dropped and the next character kept, so && gives one & and &Quit gives Quit;
        // a trailing & with nothing after it is kept.
        if (text[index] == QLatin1Char('&') && index + 1 < text.size()) {
            ++index;
        }
        result += text[index];
    }
    return result.toStdString();
}

void describe(const QMenu& menu, int depth, MenuOutline& lines) {
    for (const QAction* action : menu.actions()) {
        OutlineLine line;
        line.depth = depth;
        line.separator = action->isSeparator();
        line.submenu = action->menu() != nullptr;
        line.title = shown(action->text());
        line.enabled = action->isEnabled();
        line.checkable = action->isCheckable();
        line.checked = action->isChecked();
        // Portable text keeps expected shortcuts the same whatever translator is installed, such
        // as Meta rather than a renamed logo key.
        line.shortcut = action->shortcut().toString(QKeySequence::PortableText).toStdString();
        lines.push_back(outlineLine(line));
        if (line.submenu) {
            describe(*action->menu(), depth + 1, lines);
        }
    }
}

} // namespace

std::string outlineLine(const OutlineLine& line) {
    // Four spaces of indent per level: a depth of 1 puts four spaces before any marks.
    std::string text(static_cast<std::size_t>(line.depth) * 4, ' ');
    if (line.separator) {
        // A separator shows only ---, whatever its title or other state.
        return text + "---";
    }
    if (line.submenu) {
        text += "> ";
    }
    if (!line.enabled) {
        text += "~ ";
    }
    if (line.checkable) {
        text += line.checked ? "[x] " : "[ ] ";
    }
    text += line.title;
    if (!line.shortcut.empty()) {
        text += "  <" + line.shortcut + ">";
    }
    return text;
}

MenuOutline outline(const QMenu& menu) {
    MenuOutline lines;
    describe(menu, 0, lines);
    return lines;
}

} // namespace pellix::testing
