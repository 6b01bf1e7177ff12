#include "PellixDava/platform/desktop/FileManagerEntries.hpp"
#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "PellixDava/platform/desktop/UserEntries.hpp"
#include "tests/PellixDava/EntriesCheck.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellix::app {
namespace {

using pellix::testing::contentsOf;
using pellix::testing::fileMode;
using pellix::testing::TempDir;
using pellix::testing::writeRaw;

// Paths relative to the data folder, joined onto `data` wherever files are read.
const std::filesystem::path desktopFile = "applications/app.pellix.PellixDava.desktop";
const std::filesystem::path serviceMenu = "kio/servicemenus/app.pellix.PellixDava.desktop";
const std::filesystem::path nautilusScript = "nautilus/scripts/Upload to Pellix";

// A home with a copy of the program that no package installed, in a folder whose name needs
// quoting everywhere; the copy writes the arguments it gets beside itself.
class FileManagerEntriesTest : public ::testing::Test {
  protected:
    FileManagerEntriesTest() {
        writeRaw(program,
                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        // owner_all gives the owner read, write and execute, so the script can run.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    std::string read(const std::filesystem::path& relative) const {
        return contentsOf(data / relative);
    }

    TempDir dir;
    const std::filesystem::path data = dir / "data";
    const std::filesystem::path program = dir / "it's a \"$copy\"/PellixDava";
    // Declared after `data` because members are built in declaration order.
    const FileManagerEntries entries{data, UserEntries::files()};
    // false marks a copy that no package installed, the case in which entries are written.
    const ProgramCopy copy{program, false};
};

TEST_F(FileManagerEntriesTest, ACopyNoPackageInstalledWritesEveryEntryForItselfOnce) {
    const auto changes = entries.refresh(copy);
    EXPECT_TRUE(changes.failures.empty()) << ::testing::PrintToString(changes.failures);
    // Five written files, the same five that expectEntriesStart checks.
    ASSERT_EQ(changes.written.size(), 5u);
    for (const auto& path : changes.written) {
        EXPECT_EQ(FileManagerEntries::writtenFor(contentsOf(path)), program) << path;
    }
    pellix::testing::expectEntriesStart(data, program.string());

    // Files hands its selection over as lines of URIs.
    QProcess script;
    auto environment = QProcessEnvironment::systemEnvironment();
    // The URIs are percent-encoded and one holds a *. The .args check shows that --upload comes
    // first and each line arrives as one argument, unexpanded.
    environment.insert(QStringLiteral("NAUTILUS_SCRIPT_SELECTED_URIS"),
                       QStringLiteral("file:///tmp/a%20b.png\nfile:///tmp/*.txt\n"));
    script.setProcessEnvironment(environment);
    script.start(QString::fromStdString((data / nautilusScript).string()), {});
    ASSERT_TRUE(script.waitForFinished(10000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    EXPECT_EQ(contentsOf(program.string() + ".args"),
              "--upload\nfile:///tmp/a%20b.png\nfile:///tmp/*.txt\n");

    // Started again, the same copy finds everything in place; an entry that lost its
    // executable bit is put right.
    EXPECT_EQ(entries.refresh(copy), FileManagerEntries::Changes{});
    // Clearing the owner execute bit on the service menu makes the next refresh rewrite only that
    // file and restore the bit (0100).
    std::filesystem::permissions(data / serviceMenu, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write);
    EXPECT_EQ(entries.refresh(copy).written, std::vector{data / serviceMenu});
    EXPECT_EQ(fileMode(data / serviceMenu) & 0100, 0100);
}

TEST_F(FileManagerEntriesTest, OnlyItsOwnEntriesAreReplacedAndOnlyThoseOfAGoneCopyRemoved) {
    const auto gone = dir / "deleted/PellixDava";
    const auto other = dir / "other/PellixDava";
    writeRaw(other, "another copy that still exists");
    const EntryFile entry{desktopFile, "[Desktop Entry]\nExec=@PROGRAM@\n"};
    const std::string users = "[Desktop Entry]\nName=Mine\nExec=/usr/bin/PellixDava\n";
    enum class After { kept, ours, removed };
    struct Case {
        const char* what;
        std::optional<std::string> before;
        bool installed;
        After after;
    };
    // Installed copies remove a gone copy's entry and keep a live copy's entry; build copies
    // overwrite both. The user's own entry is kept either way.
    const Case cases[] = {
        {"nothing there, installed copy", std::nullopt, true, After::removed},
        {"a gone copy's, build copy", FileManagerEntries::contents(entry, gone), false,
         After::ours},
        {"a gone copy's, installed copy", FileManagerEntries::contents(entry, gone), true,
         After::removed},
        {"another live copy's, build copy", FileManagerEntries::contents(entry, other), false,
         After::ours},
        {"another live copy's, installed copy", FileManagerEntries::contents(entry, other), true,
         After::kept},
        {"the user's own, build copy", users, false, After::kept},
        {"the user's own, installed copy", users, true, After::kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty data folder, so earlier cases leave nothing behind.
        std::filesystem::remove_all(data);
        if (c.before) {
            writeRaw(data / desktopFile, *c.before);
        }
        const auto changes = entries.refresh({program, c.installed});
        EXPECT_TRUE(changes.failures.empty());
        switch (c.after) {
        case After::kept:
            EXPECT_EQ(read(desktopFile), *c.before);
            break;
        case After::ours:
            EXPECT_EQ(FileManagerEntries::writtenFor(read(desktopFile)), program);
            break;
        case After::removed:
            EXPECT_FALSE(std::filesystem::exists(data / desktopFile));
            // A removal is reported only when a file was there before; "nothing there" reports
            // none.
            EXPECT_EQ(changes.removed, c.before ? std::vector{data / desktopFile}
                                                : std::vector<std::filesystem::path>{});
            break;
        }
        // An installed copy writes nothing, so the service menu, absent after remove_all, stays
        // absent.
        if (c.installed) {
            EXPECT_TRUE(changes.written.empty()) << "an installed copy writes nothing";
            EXPECT_EQ(std::filesystem::exists(data / serviceMenu), false);
        }
    }
}

// Nothing put the icon into the icon theme for such a copy: its menu entry and service menu
// name the picture beside it, whatever the folder is called.
TEST_F(FileManagerEntriesTest, TheEntriesShowThePictureThatCameWithTheCopy) {
    // The second folder name holds a backslash and a tab. The Icon read back must still equal the
    // picture path exactly, and desktop-file-validate must accept the file.
    for (const auto& copied : {program, dir / "back\\slash\ttab/PellixDava"}) {
        SCOPED_TRACE(copied.string());
        const auto picture = copied.parent_path() / "app.pellix.PellixDava.png";
        writeRaw(picture, "the picture");
        std::filesystem::remove_all(data);
        EXPECT_TRUE(entries.refresh({copied, false}).failures.empty());
        const auto icon = [&](const std::filesystem::path& file, const char* group) {
            return DesktopEntry::group(read(file), group)["Icon"];
        };
        EXPECT_EQ(icon(desktopFile, "Desktop Entry"), picture.string());
        EXPECT_EQ(icon(serviceMenu, "Desktop Action upload-to-pellix"), picture.string());
        EXPECT_TRUE(pellix::testing::validDesktopFile(data / desktopFile));
    }
}

TEST_F(FileManagerEntriesTest, AHomeItCannotWriteInIsReportedAndLeftAlone) {
    // A plain file named "applications" stops that folder from being created. The result is
    // exactly one failure naming it, while the other four entries are still written.
    writeRaw(data / "applications", "a file where a folder should be");
    const auto changes = entries.refresh(copy);
    ASSERT_EQ(changes.failures.size(), 1u);
    EXPECT_NE(changes.failures[0].find("applications"), std::string::npos) << changes.failures[0];
    EXPECT_EQ(changes.written.size(), 4u);
}

} // namespace
} // namespace pellix::app
