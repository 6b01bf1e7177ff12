// The key goes to the service in its header and nowhere else: not into an output, a log,
// a temporary file, the history or the service's database.
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace pellix::cli {
namespace {

using namespace std::chrono_literals;
using testing::contentsOf;
using testing::TempDir;
using testing::ToolProcess;

TEST(KeyLeak, TheKeyAppearsNowhereButInTheKeyFile) {
    const auto serverProgram = ToolProcess::built("pellix-server/pellix-server");
    if (!std::filesystem::exists(serverProgram)) {
        GTEST_SKIP() << "pellix-server is not built";
    }
    TempDir dir;
    std::filesystem::create_directories(dir / "tmp");
    std::ofstream(dir / "a.txt") << "hello\n";
    const std::string data = (dir / "data").string();

    // The key is created with the server program against the same data directory before serve
    // starts. Its first stdout line must be the key, 36 characters long.
    auto added = ToolProcess(serverProgram, {"key", "add", "--plan", "free", "--data", data},
                             {"PATH=/usr/bin:/bin"})
                     .finish();
    ASSERT_TRUE(added.exited(0)) << added.err;
    // When the output has no newline, find gives npos and substr keeps the whole output, which the
    // size check then rejects.
    const std::string key = added.out.substr(0, added.out.find('\n'));
    ASSERT_EQ(key.size(), 36U) << added.out;
    // Never known to the service: refused with 401.
    const std::string unknownKey = "pk-unknown-7f3a9c-leak-check";

    // The same data directory lets the server know the key just added.
    ToolProcess server(serverProgram, {"serve", "--listen", "127.0.0.1:0", "--data", data},
                       {"PATH=/usr/bin:/bin"});
    std::string serverLog;
    // Every line read before the URL, startup output included, goes into serverLog, so it is
    // searched for the keys too.
    const std::string url = server.listeningUrl(&serverLog);
    ASSERT_FALSE(url.empty()) << "pellix-server did not start";

    // PELLIX_TOKEN is set only for a non-empty token. Runs with an empty token must find the key
    // some other way, which here is the key file.
    const auto environment = [&](const std::string& host, const std::string& token) {
        std::vector<std::string> variables{"PATH=/usr/bin:/bin",
                                           "HOME=" + dir.path().string(),
                                           "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                           "XDG_STATE_HOME=" + (dir / "state").string(),
                                           "TMPDIR=" + (dir / "tmp").string(),
                                           "PELLIX_HOST=" + host};
        if (!token.empty()) {
            variables.push_back("PELLIX_TOKEN=" + token);
        }
        return variables;
    };
    const std::string file = (dir / "a.txt").string();
    // A URL on the port from closedPort, used for the run whose host is out of reach.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/";
    struct Run {
        std::vector<std::string> arguments;
        std::string host;
        std::string token;
        int status;
    };
    // The runs cover success, an unknown key, an unreachable host and a bad --expires value. The
    // last two repeat the first and fourth with the key taken from the key file instead of the
    // environment.
    const std::vector<Run> runs{
        {{"--no-copy", file}, url, key, 0},
        {{"--no-copy", file}, url, unknownKey, 1},
        {{"--no-copy", file}, nowhere, key, 1},
        {{"--no-copy", "--expires", "soon", file}, url, key, 1},
        // From the key file this time.
        {{"--no-copy", file}, url, "", 0},
        {{"--no-copy", "--expires", "soon", file}, url, "", 1},
    };
    std::string toolOutput;
    for (const Run& run : runs) {
        // The key file is written only before token-less runs, and runs go in order, so the first
        // four runs never have a key file to fall back on.
        if (run.token.empty()) {
            std::filesystem::create_directories(dir / "config" / "pellix");
            std::ofstream(dir / "config" / "pellix" / "key") << key << "\n";
        }
        const auto result = ToolProcess(run.arguments, environment(run.host, run.token)).finish();
        EXPECT_TRUE(result.exited(run.status)) << result.err;
        toolOutput += result.out + result.err;
    }
    // Proves the unknown-key run really reached the 401 path, so the search below covers that
    // output.
    EXPECT_NE(toolOutput.find("That key is not one this instance knows."), std::string::npos)
        << toolOutput;

    ::kill(server.pid(), SIGTERM);
    const auto stopped = server.finish();
    serverLog += stopped.out + stopped.err;
    // The log must record both a successful and a refused upload, so both kinds of request are
    // known to have been logged.
    EXPECT_NE(serverLog.find("POST /upload 201"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("POST /upload 401"), std::string::npos) << serverLog;

    // The unknown key is checked as well, since it was sent in a request.
    for (const std::string& secret : {key, unknownKey}) {
        EXPECT_EQ(toolOutput.find(secret), std::string::npos) << toolOutput;
        EXPECT_EQ(serverLog.find(secret), std::string::npos) << serverLog;
    }
    // The service's database included: it keeps only a hash of each key.
    ASSERT_TRUE(std::filesystem::exists(dir / "data" / "pellix.sqlite3"));
    std::size_t files = 0;
    // Every regular file under dir is searched, including the data directory, state and tmp. The
    // only exception is the key file itself, which is allowed to hold the key.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file() || entry.path() == dir / "config" / "pellix" / "key") {
            continue;
        }
        ++files;
        const std::string bytes = contentsOf(entry.path());
        for (const std::string& secret : {key, unknownKey}) {
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds a key";
        }
    }
    // Requiring more than three files keeps the scan from passing just because the tree is nearly
    // empty.
    EXPECT_GT(files, 3U) << "the tree holds less than the runs left behind";
}

} // namespace
} // namespace pellix::cli
