/*
 * Exercises the Settings store end to end: the host override parsed from an environment value, the
 * plain defaults kept together in one JSON file under the config directory, the key file with its
 * one-time move out of a legacy key store, and the upload history kept as JSON under the state
 * directory. The fixture points HOME, XDG_CONFIG_HOME and XDG_STATE_HOME into a fresh temporary
 * directory, so every test reads and writes only there. Many tests write raw file contents first,
 * to check that reads treat corrupt or mistyped stores as empty and leave them alone, and that the
 * next write replaces them. The last tests fork two processes that update the history at once, to
 * check that no update is lost.
 */
#include "PellixKit/store/Settings.hpp"
#include "PellixKit/store/KeyFile.hpp"

#include "tests/support/FakeLegacyKeyStore.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix {
namespace {

using testing::writeRaw;

using testing::contentsOf;

namespace fs = std::filesystem;
using namespace std::chrono;
using json = nlohmann::json;
using testing::FakeLegacyKeyStore;
using testing::fileMode;
using testing::ScopedEnv;

// A fixed instant, so expiry comparisons and the stored date text come out the same on every run;
// tests pass it to Settings explicitly instead of relying on the clock.
const Date now = sys_seconds{seconds{1738333530}};

Url urlOf(const std::string& name) {
    // Every name the tests pass is a plain path segment, so the parse yields a value and the
    // dereference holds.
    return *Url::parse("https://h.example/f/" + name);
}

StoredFile stored(const std::string& name, std::optional<Date> expiresAt = std::nullopt) {
    // A file as remember takes it: URL, name, a size of 100 bytes and an optional expiry; remember
    // adds the upload time itself.
    return StoredFile{urlOf(name), name, 100, expiresAt};
}

Upload entry(const std::string& name, Date uploadedAt,
             std::optional<Date> expiresAt = std::nullopt) {
    // A full history entry, with the upload time given, used to seed the history through
    // setHistory or to name the entry forget should drop.
    return Upload{urlOf(name), name, 100, expiresAt, uploadedAt};
}

std::vector<std::string> namesOf(const std::vector<Upload>& uploads) {
    // Reduces a history to its names in order, so order expectations compare as plain string
    // vectors.
    std::vector<std::string> names;
    for (const Upload& upload : uploads) {
        names.push_back(upload.name);
    }
    return names;
}

class SettingsTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so dir exists before the three ScopedEnv members
    // take paths inside it; home, config and state are not created here, which lets tests check
    // that reads alone create nothing.
    testing::TempDir dir;
    ScopedEnv home{"HOME", (dir / "home").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
};

// The host override

struct HostCase {
    const char* what;
    const char* variable;
    // For the unset rows this is computed by calling hostFrom(nullptr), so the table states only
    // that those rows equal the built-in host, without spelling that host out.
    std::string host;
};

class HostOverride : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostOverride, GivesTheRowsHost) {
    EXPECT_EQ(Settings::hostFrom(GetParam().variable).text(), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostOverride,
    ::testing::Values(
        HostCase{"unset", nullptr, Settings::hostFrom(nullptr).text()},
        HostCase{"empty counts as unset", "", Settings::hostFrom(nullptr).text()},
        HostCase{"blank counts as unset", " \t\n", Settings::hostFrom(nullptr).text()},
        HostCase{"as given", "https://pellix.example/api", "https://pellix.example/api"},
        HostCase{"white space around it dropped", " \thttp://host.example/ \r\n",
                 "http://host.example/"}),
    [](const ::testing::TestParamInfo<HostCase>& info) {
        // Rows are named by index because the what texts hold spaces, which gtest does not accept
        // in test names.
        return "row" + std::to_string(info.index);
    });

TEST(HostOverride, WhiteSpaceInsideIsStillNoUrl) {
    // Trimming touches only the ends of the value: a space inside it, or a scheme other than http
    // or https, still throws InvalidHost.
    EXPECT_THROW(Settings::hostFrom("http://host example/"), Settings::InvalidHost);
    EXPECT_THROW(Settings::hostFrom(" ftp://host.example/ "), Settings::InvalidHost);
}

// Plain values

TEST_F(SettingsTest, PlainValuesReadTheirDefaultsWhenNothingIsStored) {
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_FALSE(Settings::askedAboutKey());
    EXPECT_EQ(Settings::retention(), std::nullopt);
    // Reading a value that was never stored creates neither the config directory nor the file.
    EXPECT_FALSE(fs::exists(dir / "config"));
}

TEST_F(SettingsTest, PlainValuesAreStoredTogetherOwnerOnly) {
    // All three setters write the same defaults.json; each rewrites the file while keeping the
    // keys the others stored, as the parsed object below shows.
    Settings::setExpiresIn("7d");
    Settings::setAskedAboutKey(true);
    Settings::setRetention(3600.5);

    EXPECT_EQ(Settings::expiresIn(), "7d");
    EXPECT_TRUE(Settings::askedAboutKey());
    EXPECT_EQ(Settings::retention(), 3600.5);
    EXPECT_EQ(Settings::defaultsPath(), dir / "config" / "pellix" / "defaults.json");
    EXPECT_EQ(json::parse(contentsOf(Settings::defaultsPath())),
              json::parse(R"({"expiresIn":"7d","askedAboutKey":true,"retentionSeconds":3600.5})"));
    // The file is owner read and write only, and the pellix directory above it is owner only as
    // well.
    EXPECT_EQ(fileMode(Settings::defaultsPath()), 0600u);
    EXPECT_EQ(fileMode(dir / "config" / "pellix"), 0700u);

    // The empty text is stored, not removed.
    Settings::setExpiresIn("");
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_EQ(json::parse(contentsOf(Settings::defaultsPath()))["expiresIn"], "");
}

TEST_F(SettingsTest, RetentionOfZeroOrLessOrAbsentReadsAsAbsent) {
    for (const std::optional<double> written :
         {std::optional<double>(), std::optional(0.0), std::optional(-60.0)}) {
        Settings::setRetention(3600);
        Settings::setRetention(written);
        EXPECT_EQ(Settings::retention(), std::nullopt);
    }
    Settings::setRetention(std::nullopt);
    // An absent retention is written as 0, which reads back as absent by the rule checked above.
    EXPECT_EQ(json::parse(contentsOf(Settings::defaultsPath()))["retentionSeconds"], 0);
}

TEST_F(SettingsTest, ValuesOfTheWrongKindReadAsNothingStored) {
    // Each key is checked for its JSON type on its own: a number for expiresIn, a string for
    // askedAboutKey or a string for retention each read as that key's default.
    writeRaw(Settings::defaultsPath(),
             R"({"expiresIn":7,"askedAboutKey":"yes","retentionSeconds":"3600"})");
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_FALSE(Settings::askedAboutKey());
    EXPECT_EQ(Settings::retention(), std::nullopt);

    writeRaw(Settings::defaultsPath(), R"({"retentionSeconds":3600})");
    // An integer is accepted for retention and reads back as a double, so 3600 gives 3600.0.
    EXPECT_EQ(Settings::retention(), 3600.0);
}

TEST_F(SettingsTest, ACorruptDefaultsFileIsLeftAloneByReadsAndReplacedByTheNextWrite) {
    writeRaw(Settings::defaultsPath(), "{\"expiresIn\":");
    EXPECT_EQ(Settings::expiresIn(), "");
    // A read leaves the corrupt bytes exactly as they were.
    EXPECT_EQ(contentsOf(Settings::defaultsPath()), "{\"expiresIn\":");

    Settings::setAskedAboutKey(true);
    EXPECT_TRUE(Settings::askedAboutKey());
    // The write starts from an empty object instead of the unreadable contents, so only
    // askedAboutKey is stored and expiresIn still reads empty.
    EXPECT_EQ(Settings::expiresIn(), "");
}

class DefaultsOfTheWrongShape : public SettingsTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultsOfTheWrongShape, ReadAsNothingStoredAndTheNextWriteRepairsThem) {
    writeRaw(Settings::defaultsPath(), GetParam());
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_FALSE(Settings::askedAboutKey());
    EXPECT_EQ(Settings::retention(), std::nullopt);
    EXPECT_EQ(contentsOf(Settings::defaultsPath()), GetParam());

    Settings::setExpiresIn("7d");
    EXPECT_EQ(Settings::expiresIn(), "7d");
    // After one setter the file holds exactly that key, so nothing of the earlier contents was
    // merged in.
    EXPECT_EQ(json::parse(contentsOf(Settings::defaultsPath())),
              json::parse(R"({"expiresIn":"7d"})"));
}

// Rows: an array, a number, a JSON string, null, a truncated object and an empty file.
INSTANTIATE_TEST_SUITE_P(Table, DefaultsOfTheWrongShape,
                         ::testing::Values(R"(["expiresIn","7d"])", "[1,2]", "42", R"("7d")",
                                           "null", "{\"expiresIn\":\"7", ""));

// A FIFO in place of a store would block a reader until some writer came along.
TEST_F(SettingsTest, AFifoInPlaceOfAStoreIsNotWaitedForAndIsReplacedByTheNextWrite) {
    // Both stores are FIFOs here; the reads below must return the defaults and an empty history at
    // once instead of hanging the test.
    for (const fs::path& path : {Settings::defaultsPath(), Settings::historyPath()}) {
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_TRUE(Settings::history(now).empty());

    Settings::setExpiresIn("1h");
    Settings::remember({stored("a.png")}, now);
    // symlink_status checks the entry itself, so this proves the FIFO was replaced by a regular
    // file at the same path.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Settings::defaultsPath())));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Settings::historyPath())));
    EXPECT_EQ(Settings::expiresIn(), "1h");
    EXPECT_EQ(namesOf(Settings::history(now)), std::vector<std::string>{"a.png"});
}

// Settings derives its paths from the environment on each call instead of caching them.
TEST_F(SettingsTest, TheEnvironmentIsReadAtEveryCall) {
    Settings::setExpiresIn("30m");
    {
        // With XDG_CONFIG_HOME pointing elsewhere, the value stored above is invisible and the
        // write lands in the other directory.
        const ScopedEnv other("XDG_CONFIG_HOME", (dir / "other").string());
        EXPECT_EQ(Settings::expiresIn(), "");
        Settings::setExpiresIn("12h");
    }
    {
        // An empty XDG_CONFIG_HOME counts as unset, so the store falls back to HOME/.config.
        const ScopedEnv none("XDG_CONFIG_HOME", "");
        Settings::setExpiresIn("1d");
        EXPECT_TRUE(fs::exists(dir / "home" / ".config" / "pellix" / "defaults.json"));
    }
    // After both scopes end, the variable is back to the fixture's value and the first store,
    // untouched by the later writes, reads 30m again.
    EXPECT_EQ(Settings::expiresIn(), "30m");

    // With XDG_STATE_HOME unset, the history falls back to HOME/.local/state.
    const ScopedEnv noState("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(Settings::historyPath(),
              dir / "home" / ".local" / "state" / "pellix" / "history.json");
}

TEST_F(SettingsTest, SettersAbsorbAStoreThatCannotBeWritten) {
    // A regular file where the config directory must be makes every write under it fail.
    writeRaw(dir / "blocked", "a file where a directory should be");
    const ScopedEnv blocked("XDG_CONFIG_HOME", (dir / "blocked").string());
    EXPECT_NO_THROW(Settings::setExpiresIn("7d"));
    EXPECT_EQ(Settings::expiresIn(), "");
    EXPECT_NO_THROW(Settings::setKey("pk_1"));
    // Setters swallow the failure; the following reads give the defaults because nothing was
    // stored.
    EXPECT_EQ(Settings::key(), std::nullopt);
}

// The key and the legacy store

TEST_F(SettingsTest, KeyComesFromTheKeyFile) {
    EXPECT_EQ(Settings::key(), std::nullopt);
    // setKey trims surrounding white space and stores the key followed by a single newline.
    Settings::setKey("  pk_1\n");
    EXPECT_EQ(contentsOf(dir / "config" / "pellix" / "key"), "pk_1\n");

    FakeLegacyKeyStore legacy(Bytes("pk_old"));
    EXPECT_EQ(Settings::key(legacy), "pk_1");
    // When the key file holds a key, the legacy store is never consulted.
    EXPECT_EQ(legacy.lookUps, 0);

    // Setting no key deletes the key file instead of leaving it empty.
    Settings::setKey(std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "config" / "pellix" / "key"));
}

TEST_F(SettingsTest, ALegacyKeyMovesIntoTheKeyFileOnce) {
    FakeLegacyKeyStore legacy(Bytes("pk_legacy"));
    // The first read finds no key file, takes the legacy item, writes it to the key file and
    // removes it from the legacy store.
    EXPECT_EQ(Settings::key(legacy), "pk_legacy");
    EXPECT_EQ(contentsOf(dir / "config" / "pellix" / "key"), "pk_legacy\n");
    EXPECT_EQ(legacy.removals, 1);
    EXPECT_EQ(legacy.item, std::nullopt);

    EXPECT_EQ(Settings::key(legacy), "pk_legacy");
    // The second read is served from the key file, so the legacy store was looked up only once.
    EXPECT_EQ(legacy.lookUps, 1);
}

TEST_F(SettingsTest, ALegacyKeyIsGivenAsTheKeyFileKeepsIt) {
    // The legacy item is trimmed as setKey would trim it, so the first read and the later reads
    // from the key file give the same text.
    FakeLegacyKeyStore legacy(Bytes(" pk_legacy\n"));
    EXPECT_EQ(Settings::key(legacy), "pk_legacy");
    EXPECT_EQ(Settings::key(legacy), "pk_legacy");
    EXPECT_EQ(legacy.removals, 1);
}

// The legacy item is removed only after the key file has been written: if writing fails, the item
// stays and no key is given, and the move succeeds on a later read once the config directory is
// writable.
TEST_F(SettingsTest, AFailedMoveKeepsTheLegacyItemForTheNextRead) {
    writeRaw(dir / "blocked", "a file where a directory should be");
    FakeLegacyKeyStore legacy(Bytes("pk_legacy"));
    {
        const ScopedEnv blocked("XDG_CONFIG_HOME", (dir / "blocked").string());
        EXPECT_EQ(Settings::key(legacy), std::nullopt);
        EXPECT_EQ(legacy.removals, 0);
    }
    EXPECT_EQ(Settings::key(legacy), "pk_legacy");
    EXPECT_EQ(legacy.removals, 1);
}

struct UnusableItem {
    const char* label;
    // nullopt stands for a legacy store that holds no item at all.
    std::optional<Bytes> item;
};

// gtest prints this label for a failing row instead of dumping the bytes.
void PrintTo(const UnusableItem& c, std::ostream* os) {
    *os << c.label;
}

class UnusableLegacyItem : public SettingsTest,
                           public ::testing::WithParamInterface<UnusableItem> {};

TEST_P(UnusableLegacyItem, GivesNoKeyAndIsLeftInPlace) {
    // Missing, empty, blank or non-UTF-8 items give no key, stay in the legacy store and write no
    // key file.
    FakeLegacyKeyStore legacy(GetParam().item);
    EXPECT_EQ(Settings::key(legacy), std::nullopt);
    EXPECT_EQ(legacy.removals, 0);
    EXPECT_FALSE(fs::exists(dir / "config" / "pellix" / "key"));
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableLegacyItem,
                         ::testing::Values(UnusableItem{"missing", std::nullopt},
                                           UnusableItem{"empty", Bytes()},
                                           UnusableItem{"blank", Bytes(" \n\t")},
                                           UnusableItem{"not_utf8", Bytes("pk_\xff\xfe")}),
                         [](const auto& info) { return std::string(info.param.label); });

// The history

TEST_F(SettingsTest, HistoryIsEmptyWhenNothingIsStored) {
    EXPECT_TRUE(Settings::history(now).empty());
}

TEST_F(SettingsTest, HistoryIsStoredAsACamelCaseJsonArrayOwnerOnly) {
    Settings::remember({stored("a.png", now + hours{1})}, now);
    EXPECT_EQ(Settings::historyPath(), dir / "state" / "pellix" / "history.json");
    // The history is a JSON array with camelCase keys and whole-second UTC timestamps; expiresAt
    // is one hour after uploadedAt, as passed above.
    EXPECT_EQ(json::parse(contentsOf(Settings::historyPath())), json::parse(R"([{
        "url":"https://h.example/f/a.png","name":"a.png","sizeBytes":100,
        "expiresAt":"2025-01-31T15:25:30Z","uploadedAt":"2025-01-31T14:25:30Z"}])"));
    EXPECT_EQ(fileMode(Settings::historyPath()), 0600u);
    EXPECT_EQ(fileMode(dir / "state" / "pellix"), 0700u);
    // A lock file is created beside the history and left there; nothing else is written into the
    // state directory.
    EXPECT_EQ(testing::entriesOf(dir / "state" / "pellix"),
              (std::vector<std::string>{"history.json", "history.json.lock"}));
}

struct BadHistory {
    const char* label;
    const char* contents;
};

void PrintTo(const BadHistory& c, std::ostream* os) {
    *os << c.label;
}

class UnreadableHistory : public SettingsTest, public ::testing::WithParamInterface<BadHistory> {};

TEST_P(UnreadableHistory, ReadsAsEmptyIsNotRewrittenAndTheNextRememberRepairsIt) {
    // One bad entry makes the whole file read as empty, and the read does not rewrite the file.
    writeRaw(Settings::historyPath(), GetParam().contents);
    EXPECT_TRUE(Settings::history(now).empty());
    EXPECT_EQ(contentsOf(Settings::historyPath()), GetParam().contents);

    // remember starts from the empty history, so afterwards only the new entry is there.
    Settings::remember({stored("new.png")}, now);
    EXPECT_EQ(namesOf(Settings::history(now)), std::vector<std::string>{"new.png"});
}

// A valid entry with no expiry; several rows put it first, so the failure can come only from the
// entry after it.
#define GOOD_ENTRY                                                                                 \
    R"({"url":"https://h.example/f/ok","name":"ok","sizeBytes":1,"uploadedAt":"2025-01-31T14:25:30Z"})"

// Rows also reject fractional seconds in a date, a URL that does not parse, a missing uploadedAt
// and a size given as text.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableHistory,
    ::testing::Values(
        BadHistory{"not_json", "[{\"url\":"}, BadHistory{"binary", "\x01\xff\xfe"},
        BadHistory{"empty_file", ""}, BadHistory{"object", "{\"history\":[]}"},
        BadHistory{"array_of_numbers", "[1,2]"},
        BadHistory{
            "fractional_date",
            "[" GOOD_ENTRY
            R"(,{"url":"https://h.example/f/x","name":"x","sizeBytes":1,"uploadedAt":"2025-01-31T14:25:30.5Z"}])"},
        BadHistory{
            "bad_url",
            "[" GOOD_ENTRY
            R"(,{"url":"not a url","name":"x","sizeBytes":1,"uploadedAt":"2025-01-31T14:25:30Z"}])"},
        BadHistory{"missing_upload_date",
                   "[" GOOD_ENTRY R"(,{"url":"https://h.example/f/x","name":"x","sizeBytes":1}])"},
        BadHistory{
            "size_as_text",
            "[" GOOD_ENTRY
            R"(,{"url":"https://h.example/f/x","name":"x","sizeBytes":"1","uploadedAt":"2025-01-31T14:25:30Z"}])"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsTest, ReadingDropsExpiredEntriesWithoutWritingThem) {
    // An entry counts as expired when expiresAt is at or before now: earlier and now are dropped,
    // while later, one second ahead, and never, with no expiry, stay.
    Settings::setHistory({entry("later", now, now + seconds{1}), entry("now", now, now),
                          entry("earlier", now, now - seconds{1}), entry("never", now)});
    const std::string before = contentsOf(Settings::historyPath());

    EXPECT_EQ(namesOf(Settings::history(now)), (std::vector<std::string>{"later", "never"}));
    // Reading filters in memory only; the file still holds all four entries.
    EXPECT_EQ(contentsOf(Settings::historyPath()), before);

    // The next write prunes them.
    Settings::remember({}, now);
    // remember with no files still rewrites the history, keeping only the two live entries.
    EXPECT_EQ(json::parse(contentsOf(Settings::historyPath())).size(), 2u);
}

TEST_F(SettingsTest, RememberPutsOneUploadsFilesFirstInTheServicesOrderAndKeeps20) {
    std::vector<Upload> old;
    for (int i = 0; i < 19; ++i) {
        // Nineteen entries one to nineteen minutes old, plus one expired entry, make twenty
        // stored.
        old.push_back(entry("old" + std::to_string(i), now - minutes{i + 1}));
    }
    old.push_back(entry("expired", now - days{1}, now - seconds{5}));
    Settings::setHistory(old);

    // New files go first in the order given and get uploadedAt equal to the time passed in; the
    // expired entry is dropped, then the list is cut to 20, so 3 new and old0 to old16 remain
    // while old17 and old18 fall off.
    Settings::remember({stored("n1"), stored("n2"), stored("n3")}, now);

    std::vector<std::string> expected{"n1", "n2", "n3"};
    for (int i = 0; i < 17; ++i) {
        expected.push_back("old" + std::to_string(i));
    }
    EXPECT_EQ(namesOf(Settings::history(now)), expected);
    EXPECT_EQ(json::parse(contentsOf(Settings::historyPath())).size(), 20u);
    EXPECT_EQ(Settings::history(now)[0].uploadedAt, now);
}

TEST_F(SettingsTest, RememberDoesNotMergeARepeatedUrl) {
    // The same URL remembered twice gives two entries, the newer first.
    Settings::remember({stored("a")}, now - minutes{1});
    Settings::remember({stored("a")}, now);
    const auto history = Settings::history(now);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].uploadedAt, now);
    EXPECT_EQ(history[1].uploadedAt, now - minutes{1});
}

TEST_F(SettingsTest, RememberGivesTheStoredRetentionToFilesWithoutAnExpiry) {
    // A retention of 3600 seconds gives files without an expiry one at now plus one hour; a file's
    // own expiry is kept.
    Settings::setRetention(3600);
    Settings::remember({stored("kept"), stored("own", now + days{2})}, now);
    auto history = Settings::history(now);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].expiresAt, now + hours{1});
    EXPECT_EQ(history[1].expiresAt, now + days{2});

    for (const std::optional<double> none :
         {std::optional<double>(), std::optional(0.0), std::optional(-5.0)}) {
        Settings::setHistory({});
        Settings::setRetention(none);
        Settings::remember({stored("forever")}, now);
        // With retention absent, zero or negative, the entry gets no expiry and still reads back
        // 10000 days later.
        history = Settings::history(now + days{10000});
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].expiresAt, std::nullopt);
    }
}

TEST_F(SettingsTest, ForgetRemovesEveryEntryWithTheSameUrl) {
    Settings::setHistory(
        {entry("a", now), entry("b", now), entry("a", now - hours{1}, now + days{1})});
    Upload differentFields = entry("a", now - days{3}, now + days{9});
    differentFields.name = "renamed";
    differentFields.sizeBytes = 7;

    // forget matches on the URL only: both entries for a go even though the name, size and dates
    // given here differ.
    Settings::forget(differentFields, now);
    EXPECT_EQ(namesOf(Settings::history(now)), std::vector<std::string>{"b"});
}

TEST_F(SettingsTest, SetHistoryKeepsTheFirst20) {
    std::vector<Upload> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back(entry(std::string("e").append(std::to_string(i)), now - minutes{i}));
    }
    Settings::setHistory(many);
    // setHistory keeps the given order without sorting and cuts after 20, so e20 to e24 are
    // dropped.
    EXPECT_EQ(Settings::history(now), std::vector<Upload>(many.begin(), many.begin() + 20));
}

// Two programs share one history: a run of the command-line tool and the tray application
// remembering at the same moment must both keep their entries.

// Runs `body` in a child process; its exit status is 0 when it returned true.
pid_t inChild(const std::function<bool()>& body) {
    // The child runs body and leaves through _exit, never returning into its copy of the test
    // runner; an exception counts as failure.
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

bool exitedCleanly(pid_t pid) {
    int status = 0;
    // True only when waitpid reaped this child and it exited normally with status 0; a signal or
    // any nonzero status counts as failure.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string nameFor(int process, int step) {
    // Gives names such as p1-7; the process digit sits at index 1, which the last test reads back.
    return "p" + std::to_string(process) + "-" + std::to_string(step);
}

bool contains(const std::vector<Upload>& history, const std::string& name) {
    return std::any_of(history.begin(), history.end(),
                       [&](const Upload& upload) { return upload.name == name; });
}

TEST_F(SettingsTest, ConcurrentRememberAndForgetLoseNoUpdate) {
    constexpr int steps = 40;
    // Each process keeps exactly one entry of its own: it remembers the next and forgets
    // the previous. Its newest entry must be there right after remember returns; an update
    // of the other process made from a stale read would have dropped it.
    const auto worker = [](int process) {
        return [process] {
            for (int step = 0; step < steps; ++step) {
                // remember and history are called here without a time argument.
                Settings::remember({stored(nameFor(process, step))});
                if (!contains(Settings::history(), nameFor(process, step))) {
                    return false;
                }
                if (step > 0) {
                    // forget matches on the URL, so an entry built with now still removes the
                    // previous step's entry whatever its dates.
                    Settings::forget(entry(nameFor(process, step - 1), now));
                }
            }
            return true;
        };
    };
    const pid_t first = inChild(worker(0));
    const pid_t second = inChild(worker(1));
    EXPECT_TRUE(exitedCleanly(first));
    EXPECT_TRUE(exitedCleanly(second));

    auto names = namesOf(Settings::history());
    std::sort(names.begin(), names.end());
    // Once both children finish, each process has left only its last entry.
    EXPECT_EQ(names, (std::vector<std::string>{nameFor(0, steps - 1), nameFor(1, steps - 1)}));
}

TEST_F(SettingsTest, ConcurrentRemembersKeepTheNewest20) {
    constexpr int steps = 40;
    const auto worker = [](int process) {
        return [process] {
            for (int step = 0; step < steps; ++step) {
                // Two processes make 80 remembers between them, four times the limit.
                Settings::remember({stored(nameFor(process, step))});
            }
            return true;
        };
    };
    const pid_t first = inChild(worker(0));
    const pid_t second = inChild(worker(1));
    ASSERT_TRUE(exitedCleanly(first));
    ASSERT_TRUE(exitedCleanly(second));

    // With every update kept, the history is the last 20 remembers of the two runs taken
    // together: for each process an unbroken run of its newest steps, newest first.
    const auto history = Settings::history();
    ASSERT_EQ(history.size(), Settings::historyLimit);
    // Holds the step each process's next entry must have; walking the newest-first history, each
    // process's entries must count down from 39 with no gap.
    std::array<int, 2> next{steps - 1, steps - 1};
    for (const Upload& upload : history) {
        // The digit after p gives the process; any other character fails the check below.
        const int process = upload.name[1] - '0';
        ASSERT_TRUE(process == 0 || process == 1) << upload.name;
        EXPECT_EQ(upload.name, nameFor(process, next[process])) << "an update was lost";
        --next[process];
    }
}

} // namespace
} // namespace pellix
