/*
 * Tests the updater over real files, a loopback fixture server and real downloads: checks the user
 * asks for and checks the schedule runs, installs that replace a portable folder or AppImage, and
 * installs refused for damage, a wrong signature, a wrong size, a missing file, a bad archive or
 * an unwritable directory. Each test builds an UpdateRig, queues the server's answers, drives the
 * updater, runs the fake main queue until the work is done, and reads the result from the
 * recording view, the server's request list and the copy on disk. checkAndInstall is the shared
 * path: a user check, then an install of what it offered.
 */
#include "PellixDava/model/PortableInstall.hpp"
#include "PellixDava/model/Texts.hpp"
#include "PellixDava/model/UpdateError.hpp"
#include "tests/PellixDava/model/UpdateRig.hpp"
#include "tests/support/Files.hpp"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace pellix::testing {
namespace {

namespace fs = std::filesystem;
using app::Updates;
using namespace std::chrono_literals;
using Kind = UpdateRig::Kind;

// The headings expected in "failure: heading | reason" lines for a failed install and for a failed
// check.
const std::string installFailed = std::string(app::Texts::updateNotInstalled);
const std::string checkFailed = std::string(app::Texts::updateCheckFailed);

// Checks as nobody for file access while it lives: root writes into any directory, so a
// read-only one only refuses someone else.
class AsNobody {
  public:
    // Switches only when running as root; as any other user nothing changes, and a read-only
    // directory already refuses that user.
    AsNobody() : root_(::geteuid() == 0) {
        if (root_) {
            ::setfsuid(65534);
            ::setfsgid(65534);
        }
    }
    // Switches back to root only if the constructor switched; copying is deleted so the switch is
    // undone exactly once.
    ~AsNobody() {
        if (root_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

  private:
    bool root_;
};

// Offers the release through a check the user asked for, then installs it.
void checkAndInstall(UpdateRig& rig, Updates& updates, const Release& release) {
    // Answers are used in the order they are queued: the feed for the check, then the file for the
    // download.
    rig.server.respond(200, release.feed);
    rig.server.respond(200, release.file);
    updates.checkForUpdates();
    rig.queue.runUntilIdle();
    // Fewer than three view calls means no offer reached index 2, so there is nothing to install;
    // as an ASSERT in a helper it leaves only this function, and the test goes on to its own
    // checks.
    ASSERT_TRUE(rig.view.calls.size() >= 3) << ::testing::PrintToString(rig.view.calls);
    updates.installUpdate();
    rig.queue.runUntilIdle();
}

class InstallTest : public ::testing::TestWithParam<Kind> {};

// Runs once for a folder copy and once for an AppImage copy.
TEST_P(InstallTest, AValidUpdateReplacesThePortableCopyAndTheNewCopyRuns) {
    UpdateRig rig;
    const fs::path location = rig.makeCopy(GetParam());
    // Recorded before the install to show that the new copy keeps the old copy's mode.
    const auto mode = fileMode(location);
    const auto updates = rig.make();

    checkAndInstall(rig, *updates, rig.release(GetParam(), "1.2", "14", rig.key));

    ASSERT_EQ(rig.relaunched.size(), 1u) << ::testing::PrintToString(rig.view.calls);
    const fs::path executable = rig.relaunched.front();
    // A folder copy relaunches the program inside the folder; an AppImage relaunches the file
    // itself.
    EXPECT_EQ(executable, GetParam() == Kind::folder ? location / "PellixDava" : location);
    EXPECT_EQ(UpdateRig::run(executable), "new 1.2\n");
    EXPECT_EQ(fileMode(location), mode);
    EXPECT_EQ(rig.quits, 1);
    // The old copy went to the trash, whole; nothing else is left beside the new one.
    ASSERT_EQ(rig.trashed.size(), 1u);
    // The trashed folder still holds the old program, so running it must print "old".
    const fs::path old =
        GetParam() == Kind::folder ? rig.trashed.front() / "PellixDava" : rig.trashed.front();
    EXPECT_EQ(UpdateRig::run(old), "old\n");
    // Only the copy's own name is left in Apps: no download, unpacked folder or backup remains
    // beside it.
    EXPECT_EQ(entriesOf(location.parent_path()),
              std::vector<std::string>{location.filename().string()});
    EXPECT_EQ(rig.view.calls.at(0), "checking");
    EXPECT_EQ(rig.view.calls.at(2), "update: 1.2 (14) installs");
    EXPECT_EQ(rig.view.calls.at(3), "activate");
    // Right after the window is raised, progress starts at 0; static_cast<int>(0.0 * 100) prints
    // as "progress 0".
    EXPECT_EQ(rig.view.calls.at(4), "progress 0");
    // Request 0 fetched the feed; request 1 downloaded the file at the URL the feed named.
    EXPECT_EQ(rig.server.requests().at(1).target, "/release");
}

// Names the instances "Folder" and "AppImage" in the test output.
INSTANTIATE_TEST_SUITE_P(Copies, InstallTest, ::testing::Values(Kind::folder, Kind::appImage),
                         [](const auto& info) {
                             return info.param == Kind::folder ? "Folder" : "AppImage";
                         });

TEST(UpdatesTest, AReleaseSignedByThePackagingScriptInstalls) {
    // Skips when the shell's command -v lookup fails for the tools the script needs.
    if (std::system("command -v openssl python3 >/dev/null") != 0) {
        GTEST_SKIP() << "needs openssl and python3";
    }
    UpdateRig rig;
    rig.makeCopy(Kind::appImage);
    // The path of the packaging script comes from the PELLIX_SIGN_RELEASE macro.
    const std::string script = PELLIX_SIGN_RELEASE;
    const fs::path secret = rig.dir / "secret.pem";
    // The script's "key" mode writes a secret key to secret.pem and prints the public key, which
    // replaces the rig's own key so the updater trusts the script's signatures.
    rig.key.publicKey = UpdateRig::output("'" + script + "' key '" + secret.string() + "'");
    ASSERT_FALSE(rig.key.publicKey.empty());
    // Drops the newline that ends the printed key.
    rig.key.publicKey.pop_back();
    const std::string file = "#!/bin/sh\necho 'signed elsewhere'\n";
    writeRaw(rig.dir / "release", file);
    // The "sign" mode prints a whole feed for the file, here version 1.0.1, build 3, at the
    // server's /release.
    const std::string feed = UpdateRig::output("'" + script + "' sign '" + secret.string() + "' '" +
                                               (rig.dir / "release").string() + "' 1.0.1 3 " +
                                               rig.server.url("/release"));
    const auto updates = rig.make();

    // The release is assembled from the script's feed and the raw file, not from rig.release, so
    // only the script's signing is tested.
    checkAndInstall(rig, *updates, Release{feed, file});

    ASSERT_EQ(rig.relaunched.size(), 1u) << rig.view.lastShown();
    EXPECT_EQ(UpdateRig::run(rig.relaunched.front()), "signed elsewhere\n");
}

// PrintTo makes gtest show a case by its name instead of its bytes.
struct Refusal {
    friend void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

    std::string name;
    // Changes the release, the server's answers or the directory before the install.
    std::function<void(UpdateRig&, Release&)> spoil;
    // The sentence; "DIR" stands for the copy's directory, "SIZE" for the size of the file
    // served and "PROMISED" for one byte more.
    std::string reason;
    // Installs as nobody when the test runs as root.
    bool asNobody = false;
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// Each case starts from a valid signed folder release of 1.2 (14) and spoils one thing about it.
TEST_P(RefusalTest, RefusesWithASentenceAndLeavesTheOldCopyAlone) {
    UpdateRig rig;
    const fs::path location = rig.makeCopy(Kind::folder);
    const auto updates = rig.make();
    Release release = rig.release(Kind::folder, "1.2", "14", rig.key);
    GetParam().spoil(rig, release);

    {
        // Held in an optional so the switch lasts only through checkAndInstall; the checks below
        // then run and list the copy as the test's own user.
        std::optional<AsNobody> nobody;
        if (GetParam().asNobody) {
            nobody.emplace();
        }
        checkAndInstall(rig, *updates, release);
    }

    // Each placeholder is replaced at its first occurrence only. For ShorterThanPromised, SIZE is
    // the served size after pop_back and PROMISED one more, the size the feed still states.
    std::string reason = GetParam().reason;
    for (const auto& [placeholder, value] :
         {std::pair{std::string("DIR"), location.parent_path().string()},
          std::pair{std::string("SIZE"), std::to_string(release.file.size())},
          std::pair{std::string("PROMISED"), std::to_string(release.file.size() + 1)}}) {
        if (const auto at = reason.find(placeholder); at != std::string::npos) {
            reason.replace(at, placeholder.size(), value);
        }
    }
    // lastShown skips "activate", so this is the last line that changed the window.
    EXPECT_EQ(rig.view.lastShown(), "failure: " + installFailed + " | " + reason);
    EXPECT_EQ(UpdateRig::run(location / "PellixDava"), "old\n");
    // Only the old folder is left; no partial download or unpacked release stays behind.
    EXPECT_EQ(entriesOf(location.parent_path()), std::vector<std::string>{"PellixDava"});
    EXPECT_TRUE(rig.relaunched.empty());
    EXPECT_TRUE(rig.trashed.empty());
    // After a refusal the updater is idle again and a new check may start.
    EXPECT_TRUE(updates->canCheckForUpdates());
}

INSTANTIATE_TEST_SUITE_P(
    Releases, RefusalTest,
    ::testing::Values(
        Refusal{"FlippedByte", [](UpdateRig&, Release& release) { release.file[100] ^= 0x01; },
                "The downloaded update is damaged: its SHA-256 checksum does not match."},
        Refusal{"WrongKey",
                [](UpdateRig& rig, Release& release) {
                    // A fresh key signs an otherwise valid release; checksum and size match, so
                    // only the signature check can fail against the rig's key.
                    release = rig.release(Kind::folder, "1.2", "14", SigningKey::generate());
                },
                "The downloaded update is not signed by the makers of Pellix Dava."},
        Refusal{"ShorterThanPromised",
                [](UpdateRig&, Release& release) { release.file.pop_back(); },
                "The downloaded update has the wrong size: SIZE bytes instead of PROMISED."},
        Refusal{"LongerThanPromised",
                [](UpdateRig&, Release& release) { release.file += std::string(4096, 'x'); },
                "The downloaded update is larger than the update information says."},
        Refusal{"NotFound",
                [](UpdateRig& rig, Release& release) {
                    // Queued first, so the check gets this feed and the download gets the 404; the
                    // two answers checkAndInstall queues afterwards go unused.
                    rig.server.respond(200, release.feed);
                    rig.server.respond(404, "no such file");
                    release.file.clear();
                },
                "The update could not be downloaded: the server answered 404."},
        Refusal{"NotATarball",
                [](UpdateRig& rig, Release& release) {
                    // 13 is the length of "not a tarball", and checksum and signature are made for
                    // it, so every check before unpacking passes.
                    release.file = "not a tarball";
                    release.feed = UpdateRig::feedFor("1.2", "14", rig.server.url("/release"),
                                                      release.file, rig.key.sign(release.file), 13);
                },
                "The update could not be unpacked: it is not a readable .tar.gz archive."},
        Refusal{"ReadOnlyDirectory",
                [](UpdateRig& rig, Release&) {
                    // Apps becomes read and search only for everyone, so nothing can be created
                    // beside the copy; the case runs as nobody, and DIR in the reason stands for
                    // this Apps directory.
                    fs::permissions(rig.dir / "Apps",
                                    fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
                },
                "The update could not be saved beside this copy in DIR: Permission denied.", true}),
    [](const auto& info) { return info.param.name; });

// A check case: the status and feed the server answers and the line expected as the view's third
// call; "URL" in the feed is swapped for the server's /release.
struct CheckCase {
    friend void PrintTo(const CheckCase& check, std::ostream* out) { *out << check.name; }

    std::string name;
    int status;
    std::string feed;
    std::string shown;
};

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, AUserCheckShowsWhatCameOfIt) {
    UpdateRig rig;
    rig.makeCopy(Kind::folder);
    const auto updates = rig.make();
    std::string feed = GetParam().feed;
    // Only the first "URL" is replaced; each feed here holds at most one.
    if (const auto at = feed.find("URL"); at != std::string::npos) {
        feed.replace(at, 3, rig.server.url("/release"));
    }
    rig.server.respond(GetParam().status, feed);

    updates->checkForUpdates();
    rig.queue.runUntilIdle();

    EXPECT_EQ(rig.view.calls.at(2), GetParam().shown);
    // A check fetches only the feed; nothing is downloaded until an install is asked for.
    EXPECT_EQ(rig.server.requests().size(), 1u);
    EXPECT_EQ(UpdateRig::run(*rig.location / "PellixDava"), "old\n");
}

// 64 characters, the length of a hex SHA-256, so the NoSize feed fails only for its missing size.
const std::string hash(64, 'a');

// Feeds for check cases only: checks never download, so the file, the short base64 signature and
// size 1 need only parse.
std::string feedOf(const std::string& version, const std::string& build) {
    return UpdateRig::feedFor(version, build, "URL", "x", "c2ln", 1);
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, CheckTest,
    ::testing::Values(
        CheckCase{"Newer", 200, feedOf("1.0.1", "1"), "update: 1.0.1 (1) installs"},
        CheckCase{"NewerBuild", 200, feedOf("1.0", "11"), "update: 1.0 (11) installs"},
        CheckCase{"Equal", 200, feedOf("1.0.0", "10"), "up to date: Version 1.0 (10)"},
        CheckCase{"Older", 200, feedOf("0.9", "99"), "up to date: Version 1.0 (10)"},
        CheckCase{"NotJson", 200, "<html>",
                  "failure: " + checkFailed +
                      " | The update information is malformed: it is "
                      "not a JSON object."},
        CheckCase{"NoSize", 200,
                  R"({"version":"2","build":"1","url":"http://a/b","sha256":")" + hash +
                      R"(","signature":"x"})",
                  "failure: " + checkFailed +
                      " | The update information is malformed: \"size\" is not a positive whole "
                      "number."},
        CheckCase{"WordsForAVersion", 200, feedOf("two", "1"),
                  "failure: " + checkFailed +
                      " | The update information is malformed: \"version\" and \"build\" must be "
                      "dotted numbers such as 1.4.2 and 212, not \"two\" and \"1\"."},
        CheckCase{"NotFound", 404, "",
                  "failure: " + checkFailed +
                      " | The update information could not be fetched: the "
                      "server answered 404."}),
    [](const auto& info) { return info.param.name; });

// Calls the installer directly with a feed that is equal to or older than 1.0 (10); it must throw
// before any request goes out.
TEST(UpdatesTest, InstallRefusesAReleaseThatIsNotNewer) {
    UpdateRig rig;
    const auto location = rig.makeCopy(Kind::folder);
    for (const auto& [version, build] : {std::pair{"1.0", "10"}, std::pair{"0.9.9", "50"}}) {
        const Release release = rig.release(Kind::folder, version, build, rig.key);
        try {
            app::PortableInstall::install(*HttpSession::shared(),
                                          app::UpdateFeed::parse(release.feed), rig.key.publicKey,
                                          location, app::ReleaseVersion::parse("1.0", "10"), {});
            ADD_FAILURE() << version << " was installed";
        } catch (const app::UpdateError& error) {
            EXPECT_EQ(error.what(), "Version " + std::string(version) + " (" + build +
                                        ") is not newer than this copy.");
        }
    }
    EXPECT_TRUE(rig.server.requests().empty());
    EXPECT_EQ(UpdateRig::run(location / "PellixDava"), "old\n");
}

// The first check disables checking and notifies once; the second call while it runs is ignored,
// so only one request reaches the server.
TEST(UpdatesTest, NoCheckCanStartWhileOneOrAnInstallRuns) {
    UpdateRig rig;
    rig.makeCopy(Kind::appImage);
    const auto updates = rig.make();
    rig.server.respond(200, rig.release(Kind::appImage, "3.0", "1", rig.key).feed);

    updates->checkForUpdates();
    EXPECT_FALSE(updates->canCheckForUpdates());
    EXPECT_EQ(rig.changes, 1);
    updates->checkForUpdates();
    rig.queue.runUntilIdle();
    EXPECT_TRUE(updates->canCheckForUpdates());
    EXPECT_EQ(rig.changes, 2);
    EXPECT_EQ(rig.server.requests().size(), 1u);

    // The 404 answers the download; starting and ending the install notify once each, bringing
    // changes from 2 to 4.
    rig.server.respond(404);
    updates->installUpdate();
    EXPECT_FALSE(updates->canCheckForUpdates());
    rig.queue.runUntilIdle();
    EXPECT_TRUE(updates->canCheckForUpdates());
    EXPECT_EQ(rig.changes, 4);
}

// The first scheduled check comes one minute after start, then one more each checkInterval.
TEST(UpdatesTest, ScheduledChecksComeAMinuteAfterStartThenDaily) {
    UpdateRig rig;
    rig.makeCopy(Kind::folder);
    rig.server.respond(200, feedOf("1.0", "10"));
    const auto updates = rig.make();

    rig.queue.advance(59s);
    EXPECT_EQ(rig.server.requests().size(), 0u);
    rig.queue.advance(1s);
    EXPECT_EQ(rig.server.requests().size(), 1u);
    rig.queue.advance(Updates::checkInterval - 1s);
    EXPECT_EQ(rig.server.requests().size(), 1u);
    rig.queue.advance(1s);
    EXPECT_EQ(rig.server.requests().size(), 2u);
    rig.queue.advance(Updates::checkInterval);
    EXPECT_EQ(rig.server.requests().size(), 3u);
    // Being up to date is not worth a word from a scheduled check.
    EXPECT_TRUE(rig.view.calls.empty());
}

TEST(UpdatesTest, AScheduledCheckShowsAnUpdateUnlessItWasSkipped) {
    UpdateRig rig;
    rig.makeCopy(Kind::folder);
    const Release release = rig.release(Kind::folder, "1.1", "1", rig.key);
    rig.server.respond(200, release.feed);
    const auto updates = rig.make();

    // A scheduled check shows an offer without "checking" first and raises the window.
    rig.queue.advance(Updates::firstCheck);
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"update: 1.1 (1) installs", "activate"}));

    // Skipping 1.1 keeps the next scheduled check from showing it again.
    updates->skipThisVersion();
    rig.view.calls.clear();
    rig.queue.advance(Updates::checkInterval);
    EXPECT_TRUE(rig.view.calls.empty());
    // Asked for, a skipped release is still offered; and a newer one is offered again.
    updates->checkForUpdates();
    rig.queue.runUntilIdle();
    EXPECT_EQ(rig.view.calls.at(2), "update: 1.1 (1) installs");
    // Dismisses the offer; the following scheduled check still brings nothing to the window.
    updates->remindMeLater();
    // The server answers with 1.1 once more, then with 1.2.
    rig.server.respond(200, rig.release(Kind::folder, "1.2", "1", rig.key).feed);
    rig.view.calls.clear();
    rig.queue.advance(Updates::checkInterval);
    EXPECT_TRUE(rig.view.calls.empty());
    rig.queue.advance(Updates::checkInterval);
    // 1.2 is newer than the skipped 1.1, so a scheduled check offers it.
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"update: 1.2 (1) installs", "activate"}));
}

// No copy is made; a failing scheduled check writes to the log under "update" and shows nothing.
TEST(UpdatesTest, AScheduledCheckStaysQuietAboutFailures) {
    UpdateRig rig;
    rig.server.respond(500, "down");
    const auto updates = rig.make();
    rig.queue.advance(Updates::firstCheck);
    EXPECT_EQ(rig.server.requests().size(), 1u);
    EXPECT_TRUE(rig.view.calls.empty());
    ASSERT_FALSE(rig.log.lines.empty());
    EXPECT_EQ(rig.log.lines.back().category, "update");
}

TEST(UpdatesTest, WithoutAFeedThePackageManagerUpdatesAndNothingIsScheduled) {
    UpdateRig rig;
    // Without a feed no check is scheduled at all, so nothing waits on the queue even after three
    // intervals.
    const auto updates = rig.make(false);
    rig.queue.advance(Updates::checkInterval * 3);
    EXPECT_TRUE(rig.server.requests().empty());
    EXPECT_EQ(rig.queue.pending(), 0u);

    // A user check only shows a note, never enters a checking state and so notifies no change.
    updates->checkForUpdates();
    rig.queue.runUntilIdle();
    EXPECT_EQ(rig.view.calls.front(),
              "note: This copy is updated by the package manager it came from.");
    EXPECT_TRUE(updates->canCheckForUpdates());
    EXPECT_EQ(rig.changes, 0);
}

// No copy is made, so the updater has no portable location and the offer leads to the download
// page.
TEST(UpdatesTest, ACopyThatIsNotPortableOpensTheDownloadPage) {
    UpdateRig rig;
    const auto updates = rig.make();
    rig.server.respond(200, rig.release(Kind::appImage, "2.0", "1", rig.key).feed);
    updates->checkForUpdates();
    rig.queue.runUntilIdle();
    EXPECT_EQ(rig.view.calls.at(2), "update: 2.0 (1) opens the page");

    // Installing opens the release URL in the browser and closes the window, with no download
    // request after the feed.
    updates->installUpdate();
    rig.queue.runUntilIdle();
    EXPECT_EQ(rig.browser.opened, std::vector<std::string>{rig.server.url("/release")});
    EXPECT_EQ(rig.view.lastShown(), "close");
    EXPECT_EQ(rig.server.requests().size(), 1u);
}

} // namespace
} // namespace pellix::testing
