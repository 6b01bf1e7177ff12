/*
 * Tests for Mover, which decides whether a portable copy lies outside the Applications folders
 * and, if so, offers to move it there. The fixture wires a Mover to a temporary home, a real
 * settings store and fakes for the alert and file operations. The follow and relaunch callbacks
 * are recorded after the fake files' own journal. The expected order of a move is: trash any older
 * installed copy, copy, "marks" on the new copy, trash the old copy, follow, relaunch. Because the
 * settings store is real, the "declined" flag set by one offer persists into the next offer in the
 * same test.
 */
#include "PellixDava/model/Mover.hpp"

#include "tests/support/TempDir.hpp"
#include "tests/support/app/FakeMoveAlert.hpp"
#include "tests/support/app/FakeMoveFiles.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeMoveAlert;
using testing::FakeMoveFiles;
using Answer = MoveAlert::Answer;
using Journal = std::vector<std::string>;

// Appended to the text of every failure alert, after the failure message itself.
const std::string hint = "\n\nMove it into ~/Applications in your file manager instead.";

// A temporary home with a portable folder in ~/Downloads, the real settings store, and fakes
// for the alert and the files. What the move did lands in one journal, with the home as "~".
class MoverTest : public ::testing::Test {
  protected:
    // Creates the downloaded folder on disk inside the temporary home before each test. The fakes
    // decide on their own which paths count as existing.
    MoverTest() { fs::create_directories(downloaded); }

    void offer(const std::optional<fs::path>& location) {
        // Builds a fresh Mover for each offer, so nothing carries over between offers except the
        // settings, the fakes and the recorded calls. Both callbacks record the program path they
        // receive, which is the path to start, not the folder.
        Mover(MoverPorts{location, home.path(), settings, alert, files,
                         [this](const fs::path& program) { record("follow", program); },
                         [this](const fs::path& program) { record("relaunch", program); }})
            .offerIfNeeded();
    }
    // Most tests offer from ~/Downloads/PellixDava.
    void offer() { offer(downloaded); }

    // Resets the fakes and the recorded calls but not the settings. Callers that need the
    // "declined" flag in a known state must set it themselves.
    void startOver() {
        alert = FakeMoveAlert{};
        files = FakeMoveFiles{};
        calls.clear();
    }

    // The journal of the files and of the two calls after them, with the home as "~".
    Journal journal() const {
        // Lists the file operations first, then the follow and relaunch calls, so a test can check
        // their relative order.
        Journal lines = files.journal;
        lines.insert(lines.end(), calls.begin(), calls.end());
        const std::string prefix = home.path().string();
        for (auto& line : lines) {
            // Restarts the search from the start after each replacement. This ends because "~"
            // cannot contain the absolute home path. For example, "<home>/Applications/PellixDava"
            // becomes "~/Applications/PellixDava".
            for (auto at = line.find(prefix); at != std::string::npos; at = line.find(prefix)) {
                line.replace(at, prefix.size(), "~");
            }
        }
        return lines;
    }

    testing::TempDir home;
    // Stored under the temporary home, so each test starts with the flag unset and no real
    // settings are touched.
    SettingsStore settings{home / "config" / "defaults.json", home / "state" / "history.json",
                           KeyFile(home / "config"), *Url::parse("https://pellix.example/")};
    FakeMoveAlert alert;
    FakeMoveFiles files;
    const fs::path downloaded = home / "Downloads" / "PellixDava";
    const fs::path installed = home / "Applications" / "PellixDava";

  private:
    void record(const std::string& what, const fs::path& program) {
        calls.push_back(what + " " + program.string());
    }
    Journal calls;
};

// Membership goes by whole path components. ~/ApplicationsOld, another user's ~/Applications and
// /opt/Applications still need a move. A trailing slash on the home makes no difference. A
// ".build" component marks a build tree, but ".builds" does not.
TEST(MoverNeedsMove, OnlyOutsideTheApplicationsFoldersAndBuildTrees) {
    struct Case {
        const char* location;
        const char* home;
        bool needed;
    };
    const Case cases[] = {
        {"/home/ada/Downloads/PellixDava", "/home/ada", true},
        {"/home/ada/Applications/PellixDava", "/home/ada", false},
        {"/home/ada/Applications/PellixDava", "/home/ada/", false},
        {"/home/ada/Applications/Tools/Pellix.AppImage", "/home/ada", false},
        {"/Applications/PellixDava", "/home/ada", false},
        {"/home/bob/Applications/PellixDava", "/home/ada", true},
        {"/home/ada/ApplicationsOld/PellixDava", "/home/ada", true},
        {"/opt/Applications/PellixDava", "/home/ada", true},
        {"/home/ada/src/pellix/.build/release/PellixDava", "/home/ada", false},
        {"/home/ada/src/pellix/.builds/PellixDava", "/home/ada", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " with the home " + c.home);
        EXPECT_EQ(Mover::needsMove(c.location, c.home), c.needed);
    }
}

// Each case resets the declined flag, so only the last case is skipped because of it. The others
// are skipped because of their location, or because there is no portable copy at all (nullopt).
TEST_F(MoverTest, OffersNothingWhereThereIsNothingToMove) {
    struct Case {
        const char* what;
        std::optional<fs::path> location;
        bool declined;
    };
    const Case cases[] = {
        {"already in ~/Applications", installed, false},
        {"already in /Applications", fs::path("/Applications/PellixDava"), false},
        {"a development build", home / "src" / ".build" / "PellixDava", false},
        {"not a portable copy", std::nullopt, false},
        {"declined for good", downloaded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setDeclinedMoveToApplications(c.declined);
        offer(c.location);
        EXPECT_TRUE(alert.shown.empty());
        EXPECT_EQ(journal(), Journal{});
    }
}

// Answer {1, false} picks the second button, "Not Now", with the box unticked. Button 0 is "Move
// to Applications".
TEST_F(MoverTest, TheOfferInItsOwnWords) {
    alert.answers = {Answer{1, false}};
    offer();

    ASSERT_EQ(alert.shown.size(), 1u);
    const auto& request = alert.shown[0];
    EXPECT_EQ(request.message, "Move Pellix Dava to Applications?");
    EXPECT_EQ(request.informative, "From Applications it can update itself, open at login, and "
                                   "appear in your file manager's menu.");
    EXPECT_EQ(request.buttons, (std::vector<std::string>{"Move to Applications", "Not Now"}));
    EXPECT_EQ(request.checkBox, "Don't ask again");
    EXPECT_EQ(request.style, MoveAlert::Style::informational);
}

// When the box is ticked, the first offer records the decline and the second offer shows nothing,
// so one alert in total. Unticked, both offers show an alert. "Not Now" never touches any files.
TEST_F(MoverTest, NotNowAsksAgainUnlessTheBoxWasTicked) {
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        settings.setDeclinedMoveToApplications(false);
        alert.shown.clear();
        alert.answers = {Answer{1, ticked}, Answer{1, false}};

        offer();
        EXPECT_EQ(settings.declinedMoveToApplications(), ticked);
        offer();
        EXPECT_EQ(alert.shown.size(), ticked ? 1u : 2u);
        EXPECT_EQ(journal(), Journal{});
    }
}

// Moving with the box ticked still stores the decline. Because only the downloaded copy exists,
// there is no trash step first. The program that is followed and relaunched is the executable
// inside the moved folder.
TEST_F(MoverTest, MovingCopiesTrashesTheOldCopyAndStartsTheNewOne) {
    alert.answers = {Answer{0, true}};
    files.existing = {downloaded};
    offer();

    EXPECT_TRUE(settings.declinedMoveToApplications());
    EXPECT_EQ(journal(), (Journal{"copy ~/Downloads/PellixDava -> ~/Applications/PellixDava",
                                  "marks ~/Applications/PellixDava", "trash ~/Downloads/PellixDava",
                                  "follow ~/Applications/PellixDava/PellixDava",
                                  "relaunch ~/Applications/PellixDava/PellixDava"}));
    EXPECT_EQ(alert.shown.size(), 1u);
}

// With no answers queued, the move goes ahead and the box counts as unticked, so the decline stays
// unset.
TEST_F(MoverTest, AnOlderCopyInApplicationsGoesToTheTrashFirst) {
    files.existing = {downloaded, installed};
    offer();

    EXPECT_EQ(journal(), (Journal{"trash ~/Applications/PellixDava",
                                  "copy ~/Downloads/PellixDava -> ~/Applications/PellixDava",
                                  "marks ~/Applications/PellixDava", "trash ~/Downloads/PellixDava",
                                  "follow ~/Applications/PellixDava/PellixDava",
                                  "relaunch ~/Applications/PellixDava/PellixDava"}));
    EXPECT_FALSE(settings.declinedMoveToApplications());
}

// An AppImage keeps its file name in ~/Applications. The image itself is what gets followed and
// relaunched. Nothing is listed as existing here, so there is no trash step first.
TEST_F(MoverTest, AnAppImageMovesAsTheOneFileItIs) {
    const fs::path image = home / "Downloads" / "Pellix Dava-1.2.AppImage";
    offer(image);

    const std::string copy = std::string("copy ~/Downloads/Pellix Dava-1.2.AppImage") + " -> " +
                             "~/Applications/Pellix Dava-1.2.AppImage";
    EXPECT_EQ(journal(), (Journal{copy, "marks ~/Applications/Pellix Dava-1.2.AppImage",
                                  "trash ~/Downloads/Pellix Dava-1.2.AppImage",
                                  "follow ~/Applications/Pellix Dava-1.2.AppImage",
                                  "relaunch ~/Applications/Pellix Dava-1.2.AppImage"}));
}

// The first two cases stop the move at the failing step and show a second, warning alert. A
// failure to trash the old copy after a successful copy is not reported, and the move carries on
// to relaunch.
TEST_F(MoverTest, FailuresOfTheMove) {
    const std::string copyFailed = "\u201cPellixDava\u201d could not be copied into \u201c" +
                                   (home / "Applications").string() + "\u201d: Permission denied.";
    const std::string trashFailed =
        "\u201cPellixDava\u201d could not be moved to the trash: Permission denied.";
    struct Case {
        const char* what;
        std::map<fs::path, std::string> trashFailures;
        std::map<fs::path, std::string> copyFailures;
        // The failure alert's text; nothing when the move went on.
        std::optional<std::string> reported;
        Journal journal;
    };
    const Case cases[] = {
        {"the older copy stays",
         {{installed, trashFailed}},
         {},
         trashFailed + hint,
         {"trash ~/Applications/PellixDava"}},
        {"the copy fails",
         {},
         {{installed, copyFailed}},
         copyFailed + hint,
         {"trash ~/Applications/PellixDava",
          "copy ~/Downloads/PellixDava -> ~/Applications/PellixDava"}},
        {"the old copy stays",
         {{downloaded, trashFailed}},
         {},
         std::nullopt,
         {"trash ~/Applications/PellixDava",
          "copy ~/Downloads/PellixDava -> ~/Applications/PellixDava",
          "marks ~/Applications/PellixDava", "trash ~/Downloads/PellixDava",
          "follow ~/Applications/PellixDava/PellixDava",
          "relaunch ~/Applications/PellixDava/PellixDava"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();
        files.existing = {downloaded, installed};
        files.trashFailures = c.trashFailures;
        files.copyFailures = c.copyFailures;
        offer();

        EXPECT_EQ(journal(), c.journal);
        // One alert is the offer itself; a second one appears only when a failure is reported.
        ASSERT_EQ(alert.shown.size(), c.reported ? 2u : 1u);
        if (c.reported) {
            const auto& failure = alert.shown[1];
            EXPECT_EQ(failure.message, "Pellix Dava could not be moved");
            EXPECT_EQ(failure.informative, *c.reported);
            EXPECT_TRUE(failure.buttons.empty());
            EXPECT_EQ(failure.checkBox, std::nullopt);
            EXPECT_EQ(failure.style, MoveAlert::Style::warning);
        }
    }
}

} // namespace
} // namespace pellix::app
