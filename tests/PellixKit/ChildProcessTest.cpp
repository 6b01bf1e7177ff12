#include "PellixKit/base/ChildProcess.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pellix {
namespace {

using namespace std::chrono_literals;

std::filesystem::path tool(std::string_view name) {
    const auto found = Environment::current().findProgram(name);
    if (!found) {
        throw std::runtime_error("missing " + std::string(name));
    }
    return *found;
}

TEST(ChildProcess, ReadsTheWholeOutputOfASuccessfulProgram) {
    // More than a pipe holds, and binary.
    const auto output =
        ChildProcess::read(tool("head"), {"-c", "300000", "/dev/zero"}, Environment::current(), 2s);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, std::string(300000, '\0'));
}

TEST(ChildProcess, AFailingOrMissingProgramGivesNothing) {
    EXPECT_FALSE(ChildProcess::read(tool("false"), {}, Environment::current(), 2s));
    EXPECT_FALSE(ChildProcess::read("/nonexistent/tool", {}, Environment::current(), 2s));
}

TEST(ChildProcess, ASilentProgramIsGivenUpAndKilled) {
    // Stands for a clipboard owner that never answers.
    testing::TempDir dir;
    const auto pidFile = dir / "pid";
    const auto output =
        ChildProcess::read(tool("sh"), {"-c", "echo $$ > " + pidFile.string() + "; exec sleep 60"},
                           Environment::current(), 200ms);
    EXPECT_FALSE(output.has_value());
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the child is still alive";
}

TEST(ChildProcess, FeedsTheInputAndSeesTheExitStatus) {
    testing::TempDir dir;
    const auto file = dir / "out";
    const std::string input = std::string(200000, 'y') + "\nlast";
    EXPECT_TRUE(ChildProcess::write(tool("sh"), {"-c", "cat > " + file.string()},
                                    Environment::current(), input, 2s));
    EXPECT_EQ(testing::contentsOf(file), input);

    EXPECT_FALSE(ChildProcess::write(tool("sh"), {"-c", "cat >/dev/null; exit 3"},
                                     Environment::current(), "text", 2s));
}

TEST(ChildProcess, AProgramThatStopsReadingDoesNotEndUs) {
    // More than a pipe holds, to a program that never reads: the write fails with EPIPE
    // instead of SIGPIPE ending this process.
    EXPECT_FALSE(ChildProcess::write(tool("true"), {}, Environment::current(),
                                     std::string(1 << 20, 'z'), 2s));
}

TEST(ChildProcess, OnlyTheStartedProcessIsWaitedFor) {
    // Like xclip: read the input, leave a server behind in the background, exit.
    testing::TempDir dir;
    const auto pidFile = dir / "pid";
    EXPECT_TRUE(ChildProcess::write(
        tool("sh"), {"-c", "cat >/dev/null; (sleep 30 & echo $! > " + pidFile.string() + ")"},
        Environment::current(), "text", 5s));
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
}

} // namespace
} // namespace pellix
