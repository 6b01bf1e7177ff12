#include "PellixDava/platform/desktop/FileManagerEntries.hpp"
#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "PellixDava/platform/desktop/UserEntries.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellix::app {
namespace {

using pellix::testing::contentsOf;
using pellix::testing::fileMode;
using pellix::testing::TempDir;
using pellix::testing::writeRaw;

using Entries = std::map<std::string, std::string>;

const std::filesystem::path desktopFile = "applications/app.pellix.PellixDava.desktop";
const std::filesystem::path serviceMenu = "kio/servicemenus/app.pellix.PellixDava.desktop";
const std::filesystem::path nemoAction = "nemo/actions/app.pellix.PellixDava.nemo_action";
const std::filesystem::path nautilusScript = "nautilus/scripts/Upload to Pellix";
const std::filesystem::path busService = "dbus-1/services/app.pellix.PellixDava.service";

// A home with a copy of the program that no package installed, in a folder whose name needs
// quoting everywhere; the copy writes the arguments it gets beside itself.
class FileManagerEntriesTest : public ::testing::Test {
  protected:
    FileManagerEntriesTest() {
        writeRaw(program,
                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    std::string read(const std::filesystem::path& relative) const {
        return contentsOf(data / relative);
    }
    // The program an Exec key in `group` starts, and the rest of its line.
    std::pair<std::string, std::string> exec(const std::filesystem::path& relative,
                                             const char* group) const {
        const std::string value = DesktopEntry::group(read(relative), group)["Exec"];
        const auto started = DesktopEntry::program(value);
        return {started.value_or("(unreadable)"), value.substr(value.rfind(' ') + 1)};
    }

    TempDir dir;
    const std::filesystem::path data = dir / "data";
    const std::filesystem::path program = dir / "it's a \"$copy\"/PellixDava";
    const FileManagerEntries entries{data, UserEntries::files()};
    const ProgramCopy copy{program, false};
};

TEST_F(FileManagerEntriesTest, ACopyNoPackageInstalledWritesEveryEntryForItselfOnce) {
    const auto changes = entries.refresh(copy);
    EXPECT_TRUE(changes.failures.empty()) << ::testing::PrintToString(changes.failures);
    ASSERT_EQ(changes.written.size(), 5u);
    for (const auto& [relative, mode] : {std::pair{desktopFile, 0644},
                                         {serviceMenu, 0755},
                                         {nemoAction, 0644},
                                         {nautilusScript, 0755},
                                         {busService, 0644}}) {
        SCOPED_TRACE(relative.string());
        EXPECT_EQ(FileManagerEntries::writtenFor(read(relative)), program);
        EXPECT_EQ(fileMode(data / relative) & 0100, mode & 0100);
    }

    const auto main = DesktopEntry::group(read(desktopFile), "Desktop Entry");
    EXPECT_EQ(exec(desktopFile, "Desktop Entry"), std::pair(program.string(), std::string("%F")));
    EXPECT_EQ(main.at("Actions"), "upload-clipboard;settings;");
    EXPECT_EQ(main.at("MimeType"), "application/octet-stream;");
    for (const auto& [action, name, option] :
         {std::tuple{"upload-clipboard", "Upload clipboard", "--upload-clipboard"},
          {"settings", "Settings…", "--settings"}}) {
        const std::string group = std::string("Desktop Action ") + action;
        EXPECT_EQ(DesktopEntry::group(read(desktopFile), group)["Name"], name);
        EXPECT_EQ(exec(desktopFile, group.c_str()),
                  std::pair(program.string(), std::string(option)));
    }
    EXPECT_EQ(exec(serviceMenu, "Desktop Action upload-to-pellix"),
              std::pair(program.string(), std::string("%U")));
    EXPECT_EQ(DesktopEntry::group(read(serviceMenu), "Desktop Action upload-to-pellix")["Name"],
              "Upload to Pellix");
    EXPECT_EQ(exec(nemoAction, "Nemo Action"), std::pair(program.string(), std::string("%U")));
    EXPECT_EQ(exec(busService, "D-BUS Service").first, program.string());
    EXPECT_EQ(DesktopEntry::group(read(busService), "D-BUS Service")["Name"],
              "app.pellix.PellixDava");

    // Files hands its selection over as lines of URIs.
    QProcess script;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NAUTILUS_SCRIPT_SELECTED_URIS"),
                       QStringLiteral("file:///tmp/a%20b.png\nfile:///tmp/*.txt\n"));
    script.setProcessEnvironment(environment);
    script.start(QString::fromStdString((data / nautilusScript).string()), {});
    ASSERT_TRUE(script.waitForFinished(10000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    EXPECT_EQ(contentsOf(program.string() + ".args"),
              "--upload\nfile:///tmp/a%20b.png\nfile:///tmp/*.txt\n");

    if (const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        !validate.isEmpty()) {
        QProcess check;
        check.start(validate, {QString::fromStdString((data / desktopFile).string())});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0);
        EXPECT_EQ(check.readAllStandardOutput().toStdString(), "");
    }

    // Started again, the same copy finds everything in place; an entry that lost its
    // executable bit is put right.
    EXPECT_EQ(entries.refresh(copy), FileManagerEntries::Changes{});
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
            EXPECT_EQ(changes.removed, c.before ? std::vector{data / desktopFile}
                                                : std::vector<std::filesystem::path>{});
            break;
        }
        if (c.installed) {
            EXPECT_TRUE(changes.written.empty()) << "an installed copy writes nothing";
            EXPECT_EQ(std::filesystem::exists(data / serviceMenu), false);
        }
    }
}

TEST_F(FileManagerEntriesTest, AHomeItCannotWriteInIsReportedAndLeftAlone) {
    writeRaw(data / "applications", "a file where a folder should be");
    const auto changes = entries.refresh(copy);
    ASSERT_EQ(changes.failures.size(), 1u);
    EXPECT_NE(changes.failures[0].find("applications"), std::string::npos) << changes.failures[0];
    EXPECT_EQ(changes.written.size(), 4u);
}

} // namespace
} // namespace pellix::app
