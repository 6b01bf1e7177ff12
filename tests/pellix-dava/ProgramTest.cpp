// The built program, run as a user runs it: history, temporary files and signals.
#include "pellix-dava/CommandLine.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace pellix::cli {
namespace {

using testing::contentsOf;
using testing::FixtureServer;
using testing::TempDir;
using testing::ToolProcess;

// A canned 201 reply for two uploads. The tool must print and record these URLs as given.
const std::string twoFiles =
    R"({"files":[{"url":"https://pellix.example/u/Q1.txt","name":"a.txt","size_bytes":6},)"
    R"({"url":"https://pellix.example/u/Q2.png","name":"b.png","size_bytes":4}]})";

// Each test gets a fresh directory holding a.txt (6 bytes), b.png (4 bytes) and an empty tmp.
// These sizes match size_bytes in twoFiles.
class Program : public ::testing::Test {
  protected:
    Program() {
        std::filesystem::create_directories(dir_ / "tmp");
        std::ofstream(dir_ / "a.txt") << "hello\n";
        std::ofstream(dir_ / "b.png") << "\x89PNG";
    }

    // No clipboard: neither DISPLAY nor WAYLAND_DISPLAY.
    std::vector<std::string> environment(const std::string& host) const {
        // This is the child's whole environment. HOME and the XDG directories point into dir_, so
        // the history and any key file stay inside the test's directory.
        return {"PATH=/usr/bin:/bin",
                "HOME=" + dir_.path().string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                "XDG_STATE_HOME=" + (dir_ / "state").string(),
                "TMPDIR=" + (dir_ / "tmp").string(),
                "PELLIX_HOST=" + host};
    }
    std::filesystem::path history() const { return dir_ / "state" / "pellix" / "history.json"; }
    std::filesystem::path file(const char* name) const { return dir_ / name; }
    // TMPDIR is dir_/tmp, so an empty directory here means the tool removed every temporary file
    // it made.
    bool tmpIsEmpty() const { return std::filesystem::is_empty(dir_ / "tmp"); }

    // Spawns the tool with no extra arguments and blocks until it exits.
    ToolProcess::Result run(const std::vector<std::string>& arguments, const std::string& host) {
        return ToolProcess(arguments, environment(host)).finish();
    }

    TempDir dir_;
};

TEST_F(Program, AnUploadIsPrintedAndRecordedInTheHistory) {
    FixtureServer server;
    server.respond(201, twoFiles);
    // There is no --no-copy, so the run succeeds but adds a line on stderr explaining why nothing
    // was copied.
    const auto result = run({file("a.txt").string(), file("b.png").string()}, server.url("/"));
    EXPECT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(result.out, "https://pellix.example/u/Q1.txt\nhttps://pellix.example/u/Q2.png\n");
    EXPECT_EQ(result.err, "pellix-shot: the links were not copied: no clipboard: neither "
                          "WAYLAND_DISPLAY nor DISPLAY is set\n");
    // Both files travel in a single request.
    ASSERT_EQ(server.requests().size(), 1U);

    const auto stored = nlohmann::json::parse(contentsOf(history()));
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[0]["url"], "https://pellix.example/u/Q1.txt");
    EXPECT_EQ(stored[1]["url"], "https://pellix.example/u/Q2.png");
    EXPECT_EQ(stored[1]["name"], "b.png");
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Program, AFailureLeavesTheHistoryAsItWas) {
    FixtureServer server;
    server.respond(201, twoFiles);
    // The first, successful run creates the history that the failing runs must leave byte for byte
    // as it was.
    ASSERT_TRUE(run({file("a.txt").string()}, server.url("/")).exited(0));
    const std::string before = contentsOf(history());

    FixtureServer refusing;
    refusing.respond(413, "");
    const auto refused = run({file("a.txt").string()}, refusing.url("/"));
    EXPECT_TRUE(refused.exited(1));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pellix-shot: That file is larger than this instance, or something in "
                           "front of it, will take.\n");
    EXPECT_EQ(contentsOf(history()), before);
    EXPECT_TRUE(tmpIsEmpty());

    const auto unreachable =
        run({file("a.txt").string()}, "http://127.0.0.1:" + std::to_string(testing::closedPort()));
    EXPECT_TRUE(unreachable.exited(1));
    EXPECT_TRUE(unreachable.err.starts_with("pellix-shot: Could not reach the server: "))
        << unreachable.err;
    EXPECT_EQ(contentsOf(history()), before);
    EXPECT_TRUE(tmpIsEmpty());
}

// The run ends before any history file is created.
TEST_F(Program, AnInvalidHostOverrideEndsTheRun) {
    const auto result = run({file("a.txt").string()}, "not a url");
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "pellix-shot: PELLIX_HOST is not an http or https URL: not a url\n");
    EXPECT_FALSE(std::filesystem::exists(history()));
}

// Where the clipboard cannot be reached the tool says why, apart from an empty clipboard;
// an upload still prints its link and succeeds, with one line on why it was not copied.
// The fake xclip is the only program on PATH.
TEST_F(Program, AClipboardOutOfReachIsNamed) {
    // Scripts for the fake xclip. empty just fails. silent sleeps 30 seconds, and the test expects
    // the tool to give up on it first. works writes its stdin to xclip.copied next to itself when
    // -i is among its arguments and fails otherwise.
    const std::string empty = "exit 1";
    const std::string silent = "exec /bin/sleep 30";
    const std::string works = "case \"$*\" in *-i*) /bin/cat > \"$0.copied\" ;; *) exit 1 ;; esac";
    // session is added to the environment, and xclip unset means no xclip exists. withFile passes
    // a.txt; without it, the tool turns to the clipboard for something to upload. err is the exact
    // stderr expected.
    struct Row {
        const char* name;
        std::vector<std::string> session;
        std::optional<std::string> xclip;
        bool withFile;
        int status;
        std::string err;
    };
    const std::string link = "https://pellix.example/u/Q1.txt";
    const Row rows[] = {
        {"no session",
         {},
         {},
         false,
         1,
         "pellix-shot: no clipboard: neither WAYLAND_DISPLAY nor DISPLAY is set\n"},
        {"X11 without tools",
         {"DISPLAY=:0"},
         {},
         false,
         1,
         "pellix-shot: no clipboard tool: install xclip\n"},
        {"Wayland without tools",
         {"WAYLAND_DISPLAY=wayland-0"},
         {},
         false,
         1,
         "pellix-shot: no clipboard tool: install wl-clipboard\n"},
        {"both without tools",
         {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"},
         {},
         false,
         1,
         "pellix-shot: no clipboard tool: install wl-clipboard or xclip\n"},
        {"an empty clipboard",
         {"DISPLAY=:0"},
         empty,
         false,
         1,
         "pellix-shot: nothing on the clipboard to upload: copy an image or a file first\n"},
        {"an owner that does not answer",
         {"DISPLAY=:0"},
         silent,
         false,
         1,
         "pellix-shot: the clipboard did not answer\n"},
        {"copying without a session",
         {},
         {},
         true,
         0,
         "pellix-shot: the link was not copied: no clipboard: neither WAYLAND_DISPLAY nor "
         "DISPLAY is set\n"},
        {"copying to a silent clipboard",
         {"DISPLAY=:0"},
         silent,
         true,
         0,
         "pellix-shot: the link was not copied: the clipboard did not answer\n"},
        {"copying", {"DISPLAY=:0"}, works, true, 0, ""},
    };
    // This directory becomes the whole PATH, so only the fake xclip can be found, and only in rows
    // that write one.
    const TempDir bin;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's script and copied output so that no row sees another's.
        std::filesystem::remove(bin / "xclip");
        std::filesystem::remove(bin / "xclip.copied");
        if (row.xclip) {
            std::ofstream(bin / "xclip") << "#!/bin/sh\n" << *row.xclip << "\n";
            // owner_all makes the script executable.
            std::filesystem::permissions(bin / "xclip", std::filesystem::perms::owner_all);
        }
        // A new server for each row, so requests() counts only this row's uploads.
        FixtureServer server;
        server.respond(201,
                       R"({"files":[{"url":")" + link + R"(","name":"a.txt","size_bytes":6}]})");
        auto environment = this->environment(server.url("/"));
        // PATH is the first entry environment() returns, so replacing front() swaps it for bin.
        environment.front() = "PATH=" + bin.path().string();
        environment.insert(environment.end(), row.session.begin(), row.session.end());
        const auto result =
            ToolProcess(row.withFile ? std::vector<std::string>{file("a.txt").string()}
                                     : std::vector<std::string>{},
                        environment)
                .finish();
        EXPECT_TRUE(result.exited(row.status)) << result.err;
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(result.out, row.withFile ? link + "\n" : "");
        // Rows without a file must never contact the server.
        EXPECT_EQ(server.requests().size(), row.withFile ? 1U : 0U);
        // An optional compared with a string: true only for the copying row. The copied link
        // carries no newline.
        if (row.xclip == works) {
            EXPECT_EQ(contentsOf(bin / "xclip.copied"), link);
        }
    }
}

TEST_F(Program, HelpAndVersion) {
    // Only the output is checked here, not whether the host given is ever contacted.
    const auto help = run({"-h"}, "http://127.0.0.1:1/");
    EXPECT_TRUE(help.exited(0));
    EXPECT_EQ(help.out, std::string(CommandLine::help()) + "\n");
    const auto version = run({"--version"}, "http://127.0.0.1:1/");
    EXPECT_TRUE(version.exited(0));
    EXPECT_EQ(version.out, CommandLine::version() + "\n");
}

// The body file cannot be written whole (here: over the file-size limit, with SIGXFSZ
// ignored as a shell's caller may have it): the system's own words reach the user, and
// nothing is sent, left behind or recorded.
TEST_F(Program, ATemporaryDirectoryThatTakesNoMoreIsReportedInTheSystemsWords) {
    FixtureServer server;
    server.respond(201, twoFiles);
    // One existing entry that must stay byte for byte after the failed run.
    const std::string seeded =
        R"([{"url":"https://pellix.example/u/old.txt","name":"old.txt","sizeBytes":1,)"
        R"("uploadedAt":"2025-01-31T14:25:30Z"}])";
    std::filesystem::create_directories(history().parent_path());
    std::ofstream(history()) << seeded;
    // 1 MiB, far above the 32 KB limit set below.
    std::ofstream(file("big.bin")) << std::string(1 << 20, 'x');

    // dash counts ulimit -f in blocks of 512 bytes: 32 KB here.
    const auto result =
        ToolProcess("/bin/sh",
                    {"-c", "trap '' XFSZ; ulimit -f 64 && exec \"$0\" \"$@\"",
                     ToolProcess::program().string(), "--no-copy", file("big.bin").string()},
                    environment(server.url("/")))
            .finish();
    // waitStatus is printed so a death by signal can be told apart from a wrong exit code.
    EXPECT_TRUE(result.exited(1)) << result.waitStatus << " " << result.err;
    EXPECT_TRUE(result.err.starts_with("pellix-shot: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with(": File too large\n")) << result.err;
    // Exactly one line on stderr.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_EQ(contentsOf(history()), seeded);
    EXPECT_TRUE(server.requests().empty());
}

// Many runs at once against one history: every run's file is kept in the order the runs
// recorded them, up to the newest 20, and the file is whole JSON whenever one run ends.
class Crowd : public Program, public ::testing::WithParamInterface<int> {};

// The history starts with five old entries. With at least 20 runs, 25 or more entries exist in
// all, so every old one must be dropped.
TEST_P(Crowd, KeepsTheNewest20AndTheHistoryIsValidAfterEachRun) {
    const int runs = GetParam();
    std::filesystem::create_directories(history().parent_path());
    {
        nlohmann::json older = nlohmann::json::array();
        for (int i = 0; i < 5; ++i) {
            older.push_back({{"url", "https://pellix.example/u/old" + std::to_string(i)},
                             {"name", "old"},
                             {"sizeBytes", 1},
                             {"uploadedAt", "2020-01-01T00:00:00Z"}});
        }
        std::ofstream(history()) << older.dump();
    }
    FixtureServer server;
    // One reply per run, each with its own URL. Which run gets which depends on arrival order, so
    // links are compared as a set.
    for (int i = 0; i < runs; ++i) {
        server.respond(201, R"({"files":[{"url":"https://pellix.example/u/run)" +
                                std::to_string(i) + R"(","name":"a.txt","size_bytes":6}]})");
    }
    // Every process is started before any is finished, so the runs overlap.
    std::vector<std::unique_ptr<ToolProcess>> tools;
    for (int i = 0; i < runs; ++i) {
        tools.push_back(std::make_unique<ToolProcess>(
            std::vector<std::string>{"--no-copy", file("a.txt").string()},
            environment(server.url("/"))));
    }

    // The URLs in the history, newest first, each time one run has ended.
    std::vector<std::vector<std::string>> snapshots;
    std::set<std::string> printed;
    // Runs are collected in creation order. Parsing with exceptions off turns a half-written
    // history into a discarded value, which then fails is_array instead of throwing.
    for (auto& tool : tools) {
        const auto result = tool->finish();
        EXPECT_TRUE(result.exited(0)) << result.err;
        ASSERT_TRUE(result.out.ends_with("\n")) << result.out;
        printed.insert(result.out.substr(0, result.out.size() - 1));
        const auto now = nlohmann::json::parse(contentsOf(history()), nullptr, false);
        ASSERT_TRUE(now.is_array()) << contentsOf(history());
        EXPECT_LE(now.size(), 20U);
        snapshots.emplace_back();
        for (const auto& entry : now) {
            snapshots.back().push_back(entry.at("url"));
        }
    }
    // Every run printed a different link, so each got its own reply.
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(runs));

    const std::vector<std::string> kept = snapshots.back();
    ASSERT_EQ(kept.size(), 20U);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 20U);
    for (const auto& url : kept) {
        EXPECT_TRUE(printed.contains(url)) << url << " is not from this crowd";
    }
    // With exactly 20 runs every printed link is kept. With 25, five of them are dropped.
    if (runs == 20) {
        EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), printed);
    }
    // Entries never change places, and whatever was dropped was older than all that stayed:
    // in every snapshot, a kept entry stands above every entry that did not stay.
    const auto place = [&](const std::string& url) {
        // A URL not kept gets kept.size(), 20. So only pairs whose lower entry stayed are checked.
        // An upper entry that was dropped then gets 20, which is above any kept place, and the
        // check fails.
        return std::find(kept.begin(), kept.end(), url) - kept.begin();
    };
    for (const auto& snapshot : snapshots) {
        for (std::size_t upper = 0; upper < snapshot.size(); ++upper) {
            for (std::size_t lower = upper + 1; lower < snapshot.size(); ++lower) {
                const auto above = place(snapshot[upper]);
                const auto below = place(snapshot[lower]);
                if (below < 20) {
                    EXPECT_LT(above, below)
                        << snapshot[upper] << " stood above " << snapshot[lower];
                }
            }
        }
    }
}

// 20 runs fill the history exactly; 25 force some of this crowd's own entries out.
INSTANTIATE_TEST_SUITE_P(Runs, Crowd, ::testing::Values(20, 25));

class Interrupted : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, TheBodyFileGoesAndTheProgramDiesOfTheSignal) {
    FixtureServer server;
    // A reply that never comes keeps the upload in progress while the signal arrives.
    testing::Reply silent;
    silent.behaviour = testing::Reply::Behaviour::neverAnswer;
    server.respond(silent);
    ToolProcess tool({file("a.txt").string()}, environment(server.url("/")));

    // Wait until the request is on its way: the body file exists and the server has it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((tmpIsEmpty() || server.requests().empty()) &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(tmpIsEmpty()) << "the upload never started";
    ::kill(tool.pid(), GetParam());
    const auto result = tool.finish();
    // The tool must die of the same signal it was sent, not catch it and exit with a code.
    EXPECT_TRUE(result.killedBy(GetParam())) << result.waitStatus << " " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(tmpIsEmpty());
    // An interrupted upload records nothing.
    EXPECT_FALSE(std::filesystem::exists(history()));
}

// Each of the three signals runs the same test once.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
} // namespace pellix::cli
