// pellix-dava against the reference service, both as built, over loopback.
#include "PellixKit/net/internal/CurlHttpSession.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace pellix::cli {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::ToolProcess;

TEST(EndToEnd, FilesUploadedWithTheToolComeBackByteForByte) {
    const auto serverProgram = ToolProcess::built("pellix-server/pellix-server");
    // Skipping instead of failing lets the suite run where only the tool was built.
    if (!std::filesystem::exists(serverProgram)) {
        GTEST_SKIP() << "pellix-server is not built";
    }
    TempDir dir;
    std::filesystem::create_directories(dir / "tmp");
    // Port 0 leaves the choice of port to the system. listeningUrl reads the address the server
    // then reports on its stdout.
    ToolProcess server(serverProgram,
                       {"serve", "--listen", "127.0.0.1:0", "--data", (dir / "data").string()},
                       {"PATH=/usr/bin:/bin"});
    const std::string url = server.listeningUrl();
    ASSERT_FALSE(url.empty()) << "pellix-server did not start";

    // The eight PNG signature bytes followed by every byte value from 0 to 255, so the upload must
    // carry NUL, CR, LF and high bytes unchanged.
    std::string image("\x89PNG\r\n\x1a\n", 8);
    for (int byte = 0; byte < 256; ++byte) {
        image += static_cast<char>(byte);
    }
    // One name holds a comma and a space, and one body mixes CRLF and LF line ends.
    const std::vector<std::pair<std::string, std::string>> files{
        {"notes, first.txt", "plain words\r\nand more\n"}, {"image.png", image}};
    std::vector<std::string> arguments{"--no-copy"};
    // Paths are passed in the order of files, because the printed links are matched to files by
    // position.
    for (const auto& [name, bytes] : files) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        arguments.push_back((dir / name).string());
    }
    // The environment is complete, not inherited. Config, state and temporary files all land
    // inside dir, and the empty-tmp check further down depends on TMPDIR pointing there.
    const auto result =
        ToolProcess(arguments,
                    {"PATH=/usr/bin:/bin", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                     "XDG_STATE_HOME=" + (dir / "state").string(),
                     "TMPDIR=" + (dir / "tmp").string(), "PELLIX_HOST=" + url})
            .finish();
    ASSERT_TRUE(result.exited(0)) << result.err;

    {
        // Closed before the server stops, which would otherwise wait for the idle connection.
        CurlHttpSession http;
        // One link per stdout line, in the order the files were given.
        std::istringstream lines(result.out);
        for (const auto& [name, bytes] : files) {
            std::string link;
            ASSERT_TRUE(std::getline(lines, link)) << result.out;
            const auto fetched = http.data(HttpRequest{"GET", link, {}});
            EXPECT_EQ(fetched.status, 200) << link;
            EXPECT_EQ(fetched.body, bytes) << name << " at " << link;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
    ::kill(server.pid(), SIGTERM);
    // finish reads the server's remaining output and reaps it, so the destructor finds no process
    // left to kill.
    server.finish();
}

} // namespace
} // namespace pellix::cli
