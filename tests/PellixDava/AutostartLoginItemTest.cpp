/*
 * Tests the autostart login item and DesktopEntry. It checks how status judges an existing desktop
 * entry, and how enable and disable write and remove it. Changes that cannot be made must give
 * false. The standard item must take its program path from APPIMAGE or from the running
 * executable. DesktopEntry's Exec quoting must survive a parse round trip, and its main-group
 * parsing must drop everything outside that group.
 */
#include "PellixDava/platform/autostart/AutostartLoginItem.hpp"
#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pellix::app {
namespace {

using pellix::testing::contentsOf;
using pellix::testing::ScopedEnv;
using pellix::testing::TempDir;
using pellix::testing::writeRaw;
using Status = LoginItem::Status;

const std::string program = "/opt/Pellix Dava/PellixDava";

// `exec` goes in as given, unquoted, so cases can write foreign or malformed Exec values.
std::string entry(const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Pellix Dava\nExec=" + exec + "\n" + extra;
}

TEST(AutostartLoginItem, StatusOfTheEntryAsFound) {
    // The program path holds a space, so its Exec form is quoted; status counts an entry as ours
    // only when the parsed program equals this path.
    const std::string ours = DesktopEntry::execValue(program);
    struct Case {
        const char* what;
        std::optional<std::string> file;
        Status status;
    };
    // A field code such as %U after the program still counts as ours, because only the first
    // argument is compared. The unquoted "/opt/Pellix" is the part of the path before its space
    // and must not match. Exec outside the [Desktop Entry] group, or with an unterminated quote,
    // gives no program at all.
    const Case cases[] = {
        {"missing", std::nullopt, Status::notRegistered},
        {"ours", entry(ours), Status::enabled},
        {"ours, explicitly enabled", entry(ours, "X-GNOME-Autostart-enabled=true\n"),
         Status::enabled},
        {"ours, with a file argument", entry(ours + " %U"), Status::enabled},
        {"hidden", entry(ours, "Hidden=true\n"), Status::notRegistered},
        {"switched off by GNOME", entry(ours, "X-GNOME-Autostart-enabled=false\n"),
         Status::notRegistered},
        {"another copy", entry(DesktopEntry::execValue("/usr/bin/PellixDava")),
         Status::notRegistered},
        {"unquoted prefix of ours", entry("/opt/Pellix"), Status::notRegistered},
        {"Exec only in another group",
         "[Desktop Action x]\nExec=" + ours + "\n[Desktop Entry]\nName=Pellix Dava\n",
         Status::notRegistered},
        {"broken quoting", entry("\"/opt/Pellix Dava/PellixDava"), Status::notRegistered},
        {"a directory in its place", std::nullopt, Status::notRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        AutostartLoginItem item(dir / "autostart", program);
        if (c.file) {
            writeRaw(item.file(), *c.file);
        } else if (std::string(c.what) == "a directory in its place") {
            std::filesystem::create_directories(item.file());
        }
        EXPECT_EQ(item.status(), c.status);
    }
}

TEST(AutostartLoginItem, EnableWritesAnEntryForThisCopyAndDisableRemovesIt) {
    TempDir dir;
    AutostartLoginItem item(dir / "config/autostart", program);
    // The file name does not depend on the program path, so every copy of the program looks at the
    // same file.
    EXPECT_EQ(item.file(), dir / "config/autostart/app.pellix.PellixDava.desktop");
    ASSERT_TRUE(item.enable());
    EXPECT_EQ(item.status(), Status::enabled);
    const std::string text = contentsOf(item.file());
    // The quotes are needed because the path holds a space.
    EXPECT_NE(text.find("Exec=\"/opt/Pellix Dava/PellixDava\"\n"), std::string::npos) << text;
    // After enable, the directory holds the entry and nothing else.
    EXPECT_EQ(pellix::testing::entriesOf(dir / "config/autostart"),
              std::vector<std::string>{"app.pellix.PellixDava.desktop"});

    // Another copy of the program does not count the entry as its own.
    AutostartLoginItem other(dir / "config/autostart", "/usr/bin/PellixDava");
    EXPECT_EQ(other.status(), Status::notRegistered);

    ASSERT_TRUE(item.disable());
    EXPECT_FALSE(std::filesystem::exists(item.file()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_TRUE(item.disable()) << "nothing to remove is no failure";
}

TEST(AutostartLoginItem, ChangesThatCannotBeMadeGiveFalse) {
    TempDir dir;
    // A file where the directory should be: nothing can be created below it, even as root.
    writeRaw(dir / "config", "not a directory");
    AutostartLoginItem blocked(dir / "config/autostart", program);
    EXPECT_FALSE(blocked.enable());
    EXPECT_EQ(blocked.status(), Status::notRegistered);

    AutostartLoginItem item(dir / "autostart", program);
    // A directory with content sits at the entry's path, so it cannot be removed as a file or
    // overwritten by one.
    std::filesystem::create_directories(item.file() / "inside");
    EXPECT_FALSE(item.disable());
    EXPECT_FALSE(item.enable());
}

TEST(AutostartLoginItem, ThisCopyIsTheAppImageWhenThereIsOne) {
    TempDir dir;
    // standard() places the autostart directory under XDG_CONFIG_HOME, as the expected file path
    // below shows.
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    {
        const auto appImage = dir / "Pellix Dava.AppImage";
        std::ofstream(appImage) << "image";
        // APPIMAGE names an existing file, so the entry starts the image rather than the test
        // binary.
        ScopedEnv image("APPIMAGE", appImage.string());
        auto item = AutostartLoginItem::standard();
        ASSERT_TRUE(item.enable());
        EXPECT_EQ(item.file(), dir / "config/autostart/app.pellix.PellixDava.desktop");
        EXPECT_NE(contentsOf(item.file()).find("Exec=\"" + appImage.string() + "\"\n"),
                  std::string::npos);
    }
    // The entry written above names the AppImage, so once APPIMAGE is unset the running test
    // binary is another copy until it enables its own entry.
    ScopedEnv noImage("APPIMAGE", std::nullopt);
    auto item = AutostartLoginItem::standard();
    EXPECT_EQ(item.status(), Status::notRegistered) << "the test program is another copy";
    ASSERT_TRUE(item.enable());
    EXPECT_EQ(item.status(), Status::enabled);
    // With no AppImage, the program is the running executable, read through /proc/self/exe.
    EXPECT_NE(contentsOf(item.file()).find(std::filesystem::read_symlink("/proc/self/exe")),
              std::string::npos);
}

TEST(DesktopEntry, AnyPathSurvivesTheExecLine) {
    // Spaces, quotes, backslashes, shell characters, percent signs, field codes, control
    // characters and non-ASCII bytes all have to come back unchanged from program() after the line
    // is parsed.
    for (const std::string path :
         {"/usr/bin/PellixDava", "/opt/a b/c", "/x/\"quoted\"", "/x/back\\slash", "/x/$HOME",
          "/x/`cmd`", "/x/100%", "/x/%F", "/x/tab\there", "/x/new\nline", "/x/\xc3\xa9"}) {
        SCOPED_TRACE(path);
        const std::string value = DesktopEntry::execValue(path);
        // A newline in the path must be escaped, or it would end the Exec line and leave the rest
        // outside the key.
        EXPECT_EQ(value.find('\n'), std::string::npos);
        const auto keys = DesktopEntry::mainGroup(entry(value));
        EXPECT_EQ(DesktopEntry::program(keys.at("Exec")), path);
    }
    // One backslash becomes four: it is doubled once inside the quoted argument and again by the
    // key file's string escaping.
    EXPECT_EQ(DesktopEntry::execValue("/x/back\\slash"), "\"/x/back\\\\\\\\slash\"");
}

TEST(DesktopEntry, MainGroupKeysOnly) {
    // The input mixes a comment, CRLF line ends, spaces around "=", the \s escape, a localized
    // key, a line without "=", and a key in a later group.
    const auto keys = DesktopEntry::mainGroup("# comment\n"
                                              "[Desktop Entry]\r\n"
                                              "Name = Pellix\\sDava \r\n"
                                              "Name[de]=Anders\n"
                                              "Exec=PellixDava --x\n"
                                              "no equals sign\n"
                                              "[Other]\n"
                                              "Hidden=true\n");
    // The spaces and CR around the value are dropped and \s becomes a space. Name[de], the line
    // without "=" and Hidden from [Other] are all left out.
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{"Name", "Pellix Dava"},
                                                        {"Exec", "PellixDava --x"}}));
    EXPECT_EQ(DesktopEntry::program("PellixDava --x"), "PellixDava");
    // An empty Exec value yields no program.
    EXPECT_EQ(DesktopEntry::program(""), std::nullopt);
}

} // namespace
} // namespace pellix::app
