/*
 * Checks SettingsStore, which keeps the defaults file, history file, key file and host it was made
 * with, and reads and writes settings, the key and the upload history through them. Stores made in
 * separate directories must share nothing, and a legacy key is moved into the store's own key
 * file. SettingsStore::standard builds the user's store from XDG_CONFIG_HOME and XDG_STATE_HOME as
 * they are when it is called; the Settings free functions use that same store. An invalid
 * PELLIX_HOST is checked in a fresh process of its own.
 */
#include "PellixKit/store/SettingsStore.hpp"
#include "PellixKit/store/Settings.hpp"

#include "tests/support/FakeLegacyKeyStore.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::contentsOf;
using testing::entriesOf;
using testing::FakeLegacyKeyStore;

// A fixed instant passed as now, so expiry times in the history can be compared exactly.
const Date now = sys_seconds{seconds{1738333530}};

// A history record with a URL built from the name, 100 bytes and no expiry of its own.
StoredFile stored(const std::string& name) {
    return StoredFile{*Url::parse("https://h.example/f/" + name), name, 100, std::nullopt};
}

// Puts both files directly in dir and hands KeyFile the keys subdirectory; the key itself then
// lives in keys/key.
SettingsStore storeIn(const fs::path& dir, const std::string& host = "https://a.example/") {
    return SettingsStore(dir / "defaults.json", dir / "history.json", KeyFile(dir / "keys"),
                         *Url::parse(host));
}

// Stores made for directories of their own, with the process environment left as it is.
class SettingsStoreTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    // dir is declared before these members, so it exists before their initializers use its path.
    SettingsStore first = storeIn(dir / "first");
    SettingsStore second = storeIn(dir / "second", "http://b.example:8080/api");
};

TEST_F(SettingsStoreTest, KeepsThePlacesAndTheHostItWasGiven) {
    EXPECT_EQ(second.host(), *Url::parse("http://b.example:8080/api"));
    EXPECT_EQ(second.defaultsPath(), dir / "second" / "defaults.json");
    EXPECT_EQ(second.historyPath(), dir / "second" / "history.json");
    EXPECT_EQ(second.keyFile().url(), dir / "second" / "keys" / "key");

    EXPECT_EQ(first, storeIn(dir / "first"));
    EXPECT_NE(first, storeIn(dir / "first", "https://other.example/"));
    EXPECT_NE(first, second);
}

TEST_F(SettingsStoreTest, WritesOnlyToItsOwnFiles) {
    first.setExpiresIn("7d");
    first.setKey("pk_first");
    first.remember({stored("a.png")}, now);

    // Writing creates each file next to a .lock file, and the key is stored with a trailing
    // newline. The second store's directory is never created, since nothing was written through
    // it.
    EXPECT_EQ(entriesOf(dir / "first"),
              (std::vector<std::string>{"defaults.json", "defaults.json.lock", "history.json",
                                        "history.json.lock", "keys"}));
    EXPECT_EQ(contentsOf(dir / "first" / "keys" / "key"), "pk_first\n");
    EXPECT_FALSE(fs::exists(dir / "second"));
}

TEST_F(SettingsStoreTest, TwoStoresDoNotSeeEachOther) {
    first.setExpiresIn("7d");
    first.setAskedAboutKey(true);
    first.setRetention(3600);
    first.setKey("pk_first");
    first.remember({stored("first.png")}, now);

    // A store that has never been written reports an empty expiry text, false, and no retention,
    // key or history.
    EXPECT_EQ(second.expiresIn(), "");
    EXPECT_FALSE(second.askedAboutKey());
    EXPECT_EQ(second.retention(), std::nullopt);
    EXPECT_EQ(second.key(), std::nullopt);
    EXPECT_TRUE(second.history(now).empty());

    second.setExpiresIn("30m");
    second.setKey("pk_second");
    second.remember({stored("second.png")}, now);
    // Forgetting a record taken from the first store's history changes only the second store.
    second.forget(first.history(now).front(), now);

    EXPECT_EQ(first.expiresIn(), "7d");
    EXPECT_EQ(first.key(), "pk_first");
    ASSERT_EQ(first.history(now).size(), 1u);
    EXPECT_EQ(first.history(now)[0].name, "first.png");
    ASSERT_EQ(second.history(now).size(), 1u);
    EXPECT_EQ(second.history(now)[0].name, "second.png");
}

TEST_F(SettingsStoreTest, RememberUsesTheRetentionOfItsOwnStore) {
    first.setRetention(3600);
    first.remember({stored("kept")}, now);
    second.remember({stored("kept")}, now);

    // A retention of 3600 seconds gives an entry remembered at now an expiry of now plus one hour.
    // Without a retention, the record keeps no expiry.
    EXPECT_EQ(first.history(now)[0].expiresAt, now + hours{1});
    EXPECT_EQ(second.history(now)[0].expiresAt, std::nullopt);
}

TEST_F(SettingsStoreTest, MovesALegacyKeyIntoItsOwnKeyFile) {
    // The legacy value has a leading space and a trailing newline. The key comes back trimmed, is
    // written to the key file with one newline, and is removed from the legacy store exactly once.
    // Asked afterwards, the second store finds no key to take.
    FakeLegacyKeyStore legacy(Bytes(" pk_legacy\n"));
    EXPECT_EQ(first.key(legacy), "pk_legacy");
    EXPECT_EQ(contentsOf(dir / "first" / "keys" / "key"), "pk_legacy\n");
    EXPECT_EQ(legacy.removals, 1);
    EXPECT_EQ(second.key(legacy), std::nullopt);
}

// The user's own store is the one the free functions of Settings work on.
TEST(StandardSettingsStore, IsTheStoreOfTheEnvironmentAsItIsNow) {
    const testing::TempDir dir;
    const testing::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const testing::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());

    const SettingsStore standard = SettingsStore::standard();
    EXPECT_EQ(standard.host(), Settings::host());
    EXPECT_EQ(standard.defaultsPath(), dir / "config" / "pellix" / "defaults.json");
    EXPECT_EQ(standard.historyPath(), dir / "state" / "pellix" / "history.json");
    // Unlike storeIn, the standard store gives KeyFile the pellix config directory itself.
    EXPECT_EQ(standard.keyFile(), KeyFile(dir / "config" / "pellix"));

    standard.setExpiresIn("12h");
    standard.setKey("pk_1");
    standard.remember({stored("a.png")}, now);
    EXPECT_EQ(Settings::expiresIn(), "12h");
    EXPECT_EQ(Settings::key(), "pk_1");
    EXPECT_EQ(Settings::history(now), standard.history(now));

    // A new standard store follows the changed variable, while the one made earlier keeps its
    // paths and still reads 12h.
    const testing::ScopedEnv moved("XDG_CONFIG_HOME", (dir / "moved").string());
    EXPECT_EQ(SettingsStore::standard().defaultsPath(), dir / "moved" / "pellix" / "defaults.json");
    EXPECT_EQ(standard.expiresIn(), "12h");
}

// The host is read once per process, so this runs in a fresh one of its own.
bool anInvalidHostTroublesOnlyTheHost() {
    const testing::TempDir dir;
    // An ftp URL is not accepted as the host.
    const testing::ScopedEnv host("PELLIX_HOST", "ftp://files.example/");
    const testing::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const testing::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());

    // Defaults and history still work through the free functions while the host is invalid. Only
    // host and standard must throw InvalidHost, and the error carries the value exactly as it was
    // set.
    Settings::setExpiresIn("7d");
    Settings::remember({stored("a.png")}, now);
    bool ok = Settings::expiresIn() == "7d" && Settings::history(now).size() == 1;
    try {
        Settings::host();
        ok = false;
    } catch (const Settings::InvalidHost& error) {
        ok = ok && error.value() == "ftp://files.example/";
    }
    try {
        SettingsStore::standard();
        ok = false;
    } catch (const Settings::InvalidHost&) {
    }
    return ok;
}

TEST(SettingsDeathTest, AnInvalidHostTroublesOnlyTheHost) {
    // The threadsafe style runs the death test by starting the test binary anew, filtered to this
    // test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only when every check in the helper held; the empty pattern accepts
    // any output on stderr.
    EXPECT_EXIT(std::exit(anInvalidHostTroublesOnlyTheHost() ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
} // namespace pellix
