/*
 * Builds the expected menu as MenuOutline lines, for comparison with what DBusMenuReader::layout
 * reads. joined concatenates parts in order, and threeSubmenus joins the submenus of three fixed
 * uploads.
 */
#include "ExpectedMenu.hpp"

#include "PellixDava/model/AppVersion.hpp"

namespace pellix::testing::ExpectedMenu {

MenuOutline joined(std::initializer_list<MenuOutline> parts) {
    MenuOutline lines;
    for (const auto& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

MenuOutline ending(bool loginOn, bool canUpdate) {
    return {"---",
            "Settings…  <Ctrl+,>",
            loginOn ? "[x] Open at login" : "[ ] Open at login",
            canUpdate ? "Check for Updates…" : "~ Check for Updates…",
            "~ " + app::AppVersion::text(),
            "Quit Pellix Dava  <Ctrl+Q>"};
}

MenuOutline submenu(const std::string& name, const std::string& left, bool withDelete) {
    // For example, submenu("notes.txt", "", false) gives just "> notes.txt" and the three
    // copy/open entries. With "3h", the header becomes "> holiday_2024.png  ·  3h", followed by
    // "Gone in 3h" and a separator before those entries.
    MenuOutline lines{"> " + name + (left.empty() ? "" : "  ·  " + left)};
    if (!left.empty()) {
        lines.push_back("    ~ Gone in " + left);
        lines.push_back("    ---");
    }
    lines.insert(lines.end(), {"    Copy link", "    Copy as Markdown", "    Open"});
    if (withDelete) {
        lines.insert(lines.end(), {"    ---", "    Delete"});
    }
    return lines;
}

MenuOutline threeSubmenus(bool withDelete) {
    return joined({submenu("holiday_2024.png", "3h", withDelete),
                   submenu("Tom & Jerry.pdf", "2d", withDelete),
                   submenu("notes.txt", "", withDelete)});
}

} // namespace pellix::testing::ExpectedMenu
