// The built program, run as a user runs it: history, temporary files and signals.
#include "pellix-dava/CommandLine.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace pellix {
namespace {

using testing::FixtureServer;
using testing::TempDir;
using testing::ToolProcess;

const std::string twoFiles =
    R"({"files":[{"url":"https://pellix.example/u/Q1.txt","name":"a.txt","size_bytes":6},)"
    R"({"url":"https://pellix.example/u/Q2.png","name":"b.png","size_bytes":4}]})";

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

class Program : public ::testing::Test {
  protected:
    Program() {
        std::filesystem::create_directories(dir_ / "tmp");
        std::ofstream(dir_ / "a.txt") << "hello\n";
        std::ofstream(dir_ / "b.png") << "\x89PNG";
    }

    // No clipboard: neither DISPLAY nor WAYLAND_DISPLAY.
    std::vector<std::string> environment(const std::string& host) const {
        return {"PATH=/usr/bin:/bin",
                "HOME=" + dir_.path().string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                "XDG_STATE_HOME=" + (dir_ / "state").string(),
                "TMPDIR=" + (dir_ / "tmp").string(),
                "PELLIX_HOST=" + host};
    }
    std::filesystem::path history() const { return dir_ / "state" / "pellix" / "history.json"; }
    std::filesystem::path file(const char* name) const { return dir_ / name; }
    bool tmpIsEmpty() const { return std::filesystem::is_empty(dir_ / "tmp"); }

    ToolProcess::Result run(const std::vector<std::string>& arguments, const std::string& host) {
        return ToolProcess(arguments, environment(host)).finish();
    }

    TempDir dir_;
};

TEST_F(Program, AnUploadIsPrintedAndRecordedInTheHistory) {
    FixtureServer server;
    server.respond(201, twoFiles);
    const auto result = run({file("a.txt").string(), file("b.png").string()}, server.url("/"));
    EXPECT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(result.out, "https://pellix.example/u/Q1.txt\nhttps://pellix.example/u/Q2.png\n");
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(server.requests().size(), 1U);

    const auto stored = nlohmann::json::parse(contents(history()));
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
    ASSERT_TRUE(run({file("a.txt").string()}, server.url("/")).exited(0));
    const std::string before = contents(history());

    FixtureServer refusing;
    refusing.respond(413, "");
    const auto refused = run({file("a.txt").string()}, refusing.url("/"));
    EXPECT_TRUE(refused.exited(1));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pellix-shot: That file is larger than this instance, or something in "
                           "front of it, will take.\n");
    EXPECT_EQ(contents(history()), before);
    EXPECT_TRUE(tmpIsEmpty());

    const auto unreachable =
        run({file("a.txt").string()}, "http://127.0.0.1:" + std::to_string(testing::closedPort()));
    EXPECT_TRUE(unreachable.exited(1));
    EXPECT_TRUE(unreachable.err.starts_with("pellix-shot: Could not reach the server: "))
        << unreachable.err;
    EXPECT_EQ(contents(history()), before);
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Program, AnInvalidHostOverrideEndsTheRun) {
    const auto result = run({file("a.txt").string()}, "not a url");
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "pellix-shot: PELLIX_HOST is not an http or https URL: not a url\n");
    EXPECT_FALSE(std::filesystem::exists(history()));
}

TEST_F(Program, HelpAndVersion) {
    const auto help = run({"-h"}, "http://127.0.0.1:1/");
    EXPECT_TRUE(help.exited(0));
    EXPECT_EQ(help.out, std::string(CommandLine::help()) + "\n");
    const auto version = run({"--version"}, "http://127.0.0.1:1/");
    EXPECT_TRUE(version.exited(0));
    EXPECT_EQ(version.out, CommandLine::version() + "\n");
}

class Interrupted : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, TheBodyFileGoesAndTheProgramDiesOfTheSignal) {
    FixtureServer server;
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
    EXPECT_TRUE(result.killedBy(GetParam())) << result.waitStatus << " " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_FALSE(std::filesystem::exists(history()));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
} // namespace pellix
