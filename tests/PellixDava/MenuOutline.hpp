#pragma once

#include <QString>

#include <string>
#include <vector>

class QMenu;

namespace pellix::testing {

// A menu as a person reads it, one line per entry, so a whole menu compares at once:
//   "---"                      a separator
//   "~ Nothing uploaded yet"   a grey line that cannot be chosen
//   "[x] Open at login"        a toggle with its check mark ("[ ]" without)
//   "Quit Pellix Dava  <Ctrl+Q>"  a shortcut, in portable text
//   "> name  ·  3h"            a submenu, its entries following, indented by four spaces
using MenuOutline = std::vector<std::string>;

struct OutlineLine {
    std::string title;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::string shortcut;
    bool separator = false;
    bool submenu = false;
    int depth = 0;
};

std::string outlineLine(const OutlineLine& line);
MenuOutline outline(const QMenu& menu);

} // namespace pellix::testing
