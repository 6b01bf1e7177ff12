/*
 * Builds expected menu outlines and sample history for MenuContentTest: entries whose links point
 * at the rig's test server and whose expiry counts from its fake clock, and outline pieces for an
 * upload's submenu and the menu's fixed ending, joined in the order given.
 */
#include "MenuScenario.hpp"

#include "PellixDava/model/AppVersion.hpp"

namespace pellix::testing::MenuScenario {

using namespace std::chrono_literals;

Upload upload(const ModelRig& rig, const std::string& name, const std::string& path,
              std::optional<std::chrono::seconds> left) {
    std::optional<Date> expiresAt;
    if (left) {
        expiresAt = rig.clock.now() + *left;
    }
    // Unlike MenuRig's version, the link comes from the scripted server, so what the menu's
    // actions copy or open can be checked against server.url.
    return Upload{*Url::parse(rig.server.url(path)), name, 1234, expiresAt, rig.clock.now() - 1h};
}

std::vector<Upload> threeUploads(const ModelRig& rig) {
    return {
        upload(rig, "holiday_2024.png", "/f/h1", 3h),
        upload(rig, "Tom & Jerry.pdf", "/f/t2", 48h),
        upload(rig, "notes.txt", "/f/n3", std::nullopt),
    };
}

void storeThreeUploadsWithAKey(ModelRig& rig) {
    rig.store().setHistory(threeUploads(rig));
    rig.store().setKey("plx_menu");
    // The login item starts enabled, so menus over this setup end with ending(true).
    rig.loginItem.current = app::LoginItem::Status::enabled;
}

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
    // An empty left means no expiry: no time after the title and no Gone in line with its
    // separator.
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

} // namespace pellix::testing::MenuScenario
