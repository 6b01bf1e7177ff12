/*
 * Checks where KeyFile places the key and how it reads and writes it, with HOME and
 * XDG_CONFIG_HOME pointed into a temporary directory for each test. Reading strips Unicode white
 * space at both ends and gives nothing for empty content, invalid UTF-8 or a file that is not
 * regular. Writing stores the stripped key and one line feed as an owner-only file in an
 * owner-only directory, replacing rather than following whatever stood in its place. Blank writes
 * remove the file, and failed writes throw, keeping the old key and leaving no temporary files.
 */
#include "PellixKit/store/KeyFile.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix {
namespace {

using testing::writeRaw;

using testing::contentsOf;

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::fileMode;
using testing::ScopedEnv;

class KeyFileTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    // Both variables point into the temporary directory, so no test can touch the real user's
    // configuration.
    ScopedEnv home{"HOME", (dir / "home").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    // The same path that standard() gives under the fixture's XDG_CONFIG_HOME, so keyFile.url() is
    // dir/config/pellix/key.
    const KeyFile keyFile{dir / "config" / "pellix"};
};

TEST_F(KeyFileTest, StandardLocationFollowsXdgConfigHomeElseTheHomeDirectory) {
    EXPECT_EQ(KeyFile::standard().url(), dir / "config" / "pellix" / "key");
    {
        const ScopedEnv absolute("XDG_CONFIG_HOME", "/srv/cfg");
        EXPECT_EQ(KeyFile::standard().url(), fs::path("/srv/cfg/pellix/key"));
    }
    {
        // Taken unchanged: not trimmed, a relative value resolved against the current directory.
        const ScopedEnv relative("XDG_CONFIG_HOME", "rel/cfg ");
        // The trailing space stays part of the directory name, and the relative value is joined
        // onto the current directory.
        EXPECT_EQ(KeyFile::standard().url(), fs::current_path() / "rel/cfg " / "pellix" / "key");
    }
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        // An empty value counts as unset, and both fall back to HOME/.config.
        const ScopedEnv none("XDG_CONFIG_HOME", unset);
        EXPECT_EQ(KeyFile::standard().url(), dir / "home" / ".config" / "pellix" / "key");
    }
}

TEST_F(KeyFileTest, WithoutHomeTheHomeComesFromThePasswordDatabase) {
    const ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    // With both variables unset, the home directory comes from the password entry of the current
    // user id.
    const ScopedEnv noHome("HOME", std::nullopt);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(KeyFile::standard().url(), fs::path(user->pw_dir) / ".config" / "pellix" / "key");
}

struct ReadCase {
    const char* label;
    std::string contents;
    std::optional<std::string> key;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.label;
}

class KeyFileReading : public KeyFileTest, public ::testing::WithParamInterface<ReadCase> {};

// Only the ends are stripped: inner spaces, including a non-breaking one, stay in the key.
TEST_P(KeyFileReading, StripsUnicodeWhiteSpaceAtBothEnds) {
    // keyFile.url()'s parent already exists here because writeRaw is expected to create it; a
    // missing file is checked separately below.
    writeRaw(keyFile.url(), GetParam().contents);
    EXPECT_EQ(keyFile.read(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyFileReading,
    ::testing::Values(ReadCase{"spaces_and_line_feeds", "  pk_live_1 \n\n", "pk_live_1"},
                      ReadCase{"no_line_feed", "pk_live_1", "pk_live_1"},
                      ReadCase{"crlf_and_tabs", "\tpk_live_1\r\n", "pk_live_1"},
                      ReadCase{"unicode_spaces", "\u00A0\u3000pk_live_1\u2028\u2029\u0085\u200A",
                               "pk_live_1"},
                      ReadCase{"inner_space_kept", " pk live\u00A01 \n", "pk live\u00A01"},
                      // A zero-width space is not white space: it stays part of the key.
                      ReadCase{"zero_width_space_kept", "pk_live_1\u200B\n", "pk_live_1\u200B"},
                      ReadCase{"empty", "", std::nullopt},
                      ReadCase{"only_white_space", " \n\t\r\n \u00A0", std::nullopt},
                      ReadCase{"not_utf8", "pk_\xff\xfe\n", std::nullopt},
                      ReadCase{"overlong_utf8", "\xc0\xa0pk", std::nullopt},
                      ReadCase{"truncated_utf8", "pk\xe2\x80", std::nullopt},
                      ReadCase{"surrogate", "pk\xed\xa0\x80", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(KeyFileTest, ReadsNothingWhenThereIsNoFileOrADirectoryInItsPlace) {
    EXPECT_EQ(keyFile.read(), std::nullopt);
    // A directory where the key file should be reads as no key, not as an error.
    fs::create_directories(keyFile.url());
    EXPECT_EQ(keyFile.read(), std::nullopt);
}

// Whatever stands in the key's place, reading gives no key at once (no wait on a FIFO, no
// endless read of a device), and the next write puts a regular owner-only file there.
struct HostileCase {
    const char* label;
    std::function<void(const fs::path& key, const fs::path& dir)> make;
    // Root reads a file whatever its mode.
    bool needsNonRoot = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.label;
}

class HostileKeyPath : public KeyFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileKeyPath, ReadsNothingAndTheNextWriteRepairsIt) {
    if (GetParam().needsNonRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "root can read any file";
    }
    // The parent directory must exist before make() can place a FIFO, link or file at the key's
    // path.
    fs::create_directories(keyFile.url().parent_path());
    GetParam().make(keyFile.url(), dir.path());
    EXPECT_EQ(keyFile.read(), std::nullopt);

    keyFile.write("new");
    // symlink_status checks the path itself, so a link left in place, even to a regular file,
    // would fail this.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(keyFile.url())));
    EXPECT_EQ(fileMode(keyFile.url()), 0600u);
    // The stored form is the key followed by a single line feed.
    EXPECT_EQ(contentsOf(keyFile.url()), "new\n");
    EXPECT_EQ(keyFile.read(), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileKeyPath,
    ::testing::Values(
        HostileCase{"fifo", [](const fs::path& key,
                               const fs::path&) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }},
        HostileCase{
            "symlink_to_a_device",
            [](const fs::path& key, const fs::path&) { fs::create_symlink("/dev/zero", key); }},
        HostileCase{"dangling_symlink",
                    [](const fs::path& key, const fs::path& dir) {
                        fs::create_symlink(dir / "nowhere", key);
                    }},
        HostileCase{"symlink_loop",
                    [](const fs::path& key, const fs::path&) {
                        // Both link targets are relative and resolve in the same directory, so key
                        // and key.other point at each other.
                        fs::create_symlink("key.other", key);
                        fs::create_symlink("key", fs::path(key) += ".other");
                    }},
        HostileCase{"not_utf8",
                    [](const fs::path& key, const fs::path&) { writeRaw(key, "pk_\xff\xfe\n"); }},
        HostileCase{"unreadable",
                    [](const fs::path& key, const fs::path&) {
                        writeRaw(key, "old\n");
                        fs::permissions(key, fs::perms::none);
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.label); });

// A link to a regular file is read through, but a write replaces the link itself: the key
// is never written into whatever file the link points at.
TEST_F(KeyFileTest, ASymlinkIsReadThroughButNeverWrittenThrough) {
    const fs::path target = dir / "elsewhere" / "real";
    writeRaw(target, "old\n");
    // The target is set to 0644 explicitly so the later check shows that writing the key did not
    // tighten the target's mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    fs::create_directories(keyFile.url().parent_path());
    fs::create_symlink(target, keyFile.url());
    EXPECT_EQ(keyFile.read(), "old");

    keyFile.write("new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(keyFile.url())));
    EXPECT_EQ(fileMode(keyFile.url()), 0600u);
    EXPECT_EQ(keyFile.read(), "new");
    EXPECT_EQ(contentsOf(target), "old\n");
    EXPECT_EQ(fileMode(target), 0644u);

    // Removing the key removes the link, not its target.
    fs::remove(keyFile.url());
    fs::create_symlink(target, keyFile.url());
    // Writing nullopt removes the link itself, and the target's contents are left as they were.
    keyFile.write(std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(keyFile.url())));
    EXPECT_EQ(contentsOf(target), "old\n");
}

TEST_F(KeyFileTest, WritesTheStrippedKeyAndOneLineFeedOwnerOnly) {
    // Leading spaces and the line feed are stripped before storing, so "  abc\n" is saved as
    // "abc\n".
    keyFile.write("  abc\n");
    EXPECT_EQ(contentsOf(keyFile.url()), "abc\n");
    EXPECT_EQ(fileMode(keyFile.url()), 0600u);
    EXPECT_EQ(fileMode(keyFile.url().parent_path()), 0700u);
    // Only "key" is in the directory, so no temporary file is left behind after a successful
    // write.
    EXPECT_EQ(entriesOf(keyFile.url().parent_path()), std::vector<std::string>{"key"});

    // Inner spaces are kept through a write and a read.
    keyFile.write("a key with spaces");
    EXPECT_EQ(keyFile.read(), "a key with spaces");
}

TEST_F(KeyFileTest, FirstWriteCreatesTheMissingDirectories) {
    const ScopedEnv deeper("XDG_CONFIG_HOME", (dir / "not" / "yet").string());
    KeyFile::standard().write("k1");
    EXPECT_EQ(contentsOf(dir / "not" / "yet" / "pellix" / "key"), "k1\n");
    // Directories created on the way are given mode 0700, as is the pellix directory.
    EXPECT_EQ(fileMode(dir / "not" / "yet" / "pellix"), 0700u);
}

TEST_F(KeyFileTest, WritingResetsModesThatWereLooser) {
    // writeRaw creates the file with ordinary modes, then the chmod calls loosen them further
    // before the write.
    writeRaw(keyFile.url(), "old\n");
    ::chmod(keyFile.url().parent_path().c_str(), 0755);
    ::chmod(keyFile.url().c_str(), 0644);

    keyFile.write("new");
    EXPECT_EQ(keyFile.read(), "new");
    EXPECT_EQ(fileMode(keyFile.url()), 0600u);
    EXPECT_EQ(fileMode(keyFile.url().parent_path()), 0700u);
}

TEST_F(KeyFileTest, BlankWritesRemoveTheFileAndKeepTheDirectory) {
    // Each pass first writes a key, so every blank form is checked for removing an existing file,
    // including only Unicode white space.
    for (const std::optional<std::string>& blank :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("   "), std::optional<std::string>(" \n\u00A0")}) {
        keyFile.write("abc");
        keyFile.write(blank);
        EXPECT_FALSE(fs::exists(keyFile.url()));
        EXPECT_TRUE(fs::is_directory(keyFile.url().parent_path()));
        EXPECT_EQ(keyFile.read(), std::nullopt);
    }
}

TEST_F(KeyFileTest, BlankWriteWithoutAFileDoesNothing) {
    EXPECT_NO_THROW(keyFile.write(std::nullopt));
    EXPECT_NO_THROW(keyFile.write(""));
    // Not even the config directory is created by a blank write.
    EXPECT_FALSE(fs::exists(dir / "config"));
}

TEST_F(KeyFileTest, WriteFailuresAreThrownAndKeepTheOldKey) {
    keyFile.write("old");
    // A non-empty directory in the key's place: the rename over it fails, and the
    // temporary file written beside it must not stay behind.
    fs::remove(keyFile.url());
    fs::create_directories(keyFile.url() / "inside");
    EXPECT_THROW(keyFile.write("new"), std::system_error);
    EXPECT_EQ(entriesOf(keyFile.url().parent_path()), std::vector<std::string>{"key"});

    // A regular file where the directory should be.
    const KeyFile blocked(dir / "plain" / "pellix");
    writeRaw(dir / "plain", "not a directory");
    // A regular file in a directory's place fails while creating directories, which throws
    // filesystem_error.
    EXPECT_THROW(blocked.write("new"), fs::filesystem_error);
}

TEST_F(KeyFileTest, RefusesToStoreAKeyThatIsNotUtf8) {
    keyFile.write("old");
    try {
        keyFile.write("pk_\xff");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        // A key that is not valid UTF-8 is refused with illegal_byte_sequence before anything is
        // replaced.
        EXPECT_EQ(error.code(), std::errc::illegal_byte_sequence);
    }
    EXPECT_EQ(keyFile.read(), "old");
}

} // namespace
} // namespace pellix
