/*
 * Holds shared checks for the per-user desktop entries: a .desktop launcher, a KDE service menu, a
 * Nemo action, a Nautilus script and a D-Bus service file. app::DesktopEntry::group parses each
 * file, and every Exec is split into the program that DesktopEntry::program reads and the words
 * that follow it. validDesktopFile runs desktop-file-validate and serves both expectEntriesStart
 * and FileManagerEntriesTest.
 */
#include "tests/PellixDava/EntriesCheck.hpp"

#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "tests/support/Files.hpp"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <tuple>

namespace pellix::testing {

namespace {

// The program an Exec key of `group` starts, and what follows it.
std::pair<std::string, std::string> exec(const std::filesystem::path& file, const char* group) {
    const std::string value = app::DesktopEntry::group(contentsOf(file), group)["Exec"];
    const auto started = app::DesktopEntry::program(value);
    // The arguments are plain words, after the program however it was quoted.
    const auto closing = value.rfind('"', 0) == 0 ? value.rfind('"') + 1 : value.find(' ');
    // An Exec that DesktopEntry::program cannot read shows as "(unreadable)", so the comparison
    // fails with a readable value.
    return {started.value_or("(unreadable)"),
            closing >= value.size() ? std::string() : value.substr(closing + 1)};
}

std::string key(const std::filesystem::path& file, const char* group, const char* name) {
    return app::DesktopEntry::group(contentsOf(file), group)[name];
}

} // namespace

void expectEntriesStart(const std::filesystem::path& share, const std::string& program) {
    const auto desktopFile = share / "applications/app.pellix.PellixDava.desktop";
    const auto serviceMenu = share / "kio/servicemenus/app.pellix.PellixDava.desktop";
    const auto nemoAction = share / "nemo/actions/app.pellix.PellixDava.nemo_action";
    const auto nautilusScript = share / "nautilus/scripts/Upload to Pellix";
    const auto busService = share / "dbus-1/services/app.pellix.PellixDava.service";
    // The service menu and the Nautilus script must have the owner execute bit (0100); the other
    // three must not. ASSERT ends the check at the first missing file, since every later read
    // needs the files.
    for (const auto& [file, executable] : {std::pair{desktopFile, false},
                                           {serviceMenu, true},
                                           {nemoAction, false},
                                           {nautilusScript, true},
                                           {busService, false}}) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ((fileMode(file) & 0100) != 0, executable);
    }

    using Exec = std::pair<std::string, std::string>;
    EXPECT_EQ(exec(desktopFile, "Desktop Entry"), Exec(program, "%F"));
    EXPECT_EQ(key(desktopFile, "Desktop Entry", "Actions"), "upload-clipboard;settings;");
    EXPECT_EQ(key(desktopFile, "Desktop Entry", "MimeType"), "application/octet-stream;");
    EXPECT_EQ(key(desktopFile, "Desktop Entry", "Icon"), "app.pellix.PellixDava");
    // Each desktop action is checked for its visible name and for the option its Exec passes to
    // the program.
    for (const auto& [group, name, option] :
         {std::tuple{"Desktop Action upload-clipboard", "Upload clipboard", "--upload-clipboard"},
          {"Desktop Action settings", "Settings…", "--settings"}}) {
        EXPECT_EQ(key(desktopFile, group, "Name"), name);
        EXPECT_EQ(exec(desktopFile, group), Exec(program, option));
    }
    EXPECT_TRUE(validDesktopFile(desktopFile));

    EXPECT_EQ(key(serviceMenu, "Desktop Entry", "Actions"), "upload-to-pellix;");
    EXPECT_EQ(key(serviceMenu, "Desktop Action upload-to-pellix", "Name"), "Upload to Pellix");
    EXPECT_EQ(exec(serviceMenu, "Desktop Action upload-to-pellix"), Exec(program, "--upload %U"));

    EXPECT_EQ(key(nemoAction, "Nemo Action", "Name"), "Upload to Pellix");
    EXPECT_EQ(key(nemoAction, "Nemo Action", "Selection"), "notnone");
    EXPECT_EQ(key(nemoAction, "Nemo Action", "Extensions"), "nodirs;");
    EXPECT_EQ(exec(nemoAction, "Nemo Action"), Exec(program, "--upload %U"));

    EXPECT_EQ(key(busService, "D-BUS Service", "Name"), "app.pellix.PellixDava");
    // The bus service starts the program with no arguments at all.
    EXPECT_EQ(exec(busService, "D-BUS Service"), Exec(program, ""));

    // After checking the shebang, sh -n parses the script without running it; exit code 0 means it
    // parsed.
    EXPECT_TRUE(contentsOf(nautilusScript).rfind("#!/bin/sh\n", 0) == 0);
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("sh"),
                          {QStringLiteral("-n"), QString::fromStdString(nautilusScript.string())}),
        0);
}

bool validDesktopFile(const std::filesystem::path& file) {
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // When the validator is missing, the file counts as valid, with a note on stderr, so the
    // checks still run on systems without the tool.
    if (validate.isEmpty()) {
        std::fprintf(stderr, "desktop-file-validate is not installed: %s not checked\n",
                     file.c_str());
        return true;
    }
    QProcess check;
    check.start(validate, {QString::fromStdString(file.string())});
    check.waitForFinished(10000);
    // Output on either stream counts as a finding, so warnings fail the check even when the exit
    // code is 0.
    const QByteArray findings = check.readAllStandardOutput() + check.readAllStandardError();
    EXPECT_EQ(findings.toStdString(), "");
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0 &&
           findings.isEmpty();
}

} // namespace pellix::testing
