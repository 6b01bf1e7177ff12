/*
 * Runs the built pellix-server executable as child processes to check key management, serving and
 * signal shutdown end to end. Child forks the program with stdout on a pipe and stderr in a file.
 * line reads the first printed line and wait returns the exit code. The test adds a key, serves
 * with it under SIGTERM and then SIGINT, starts a second server on the same data to see it
 * refused, and checks the log. It ends by listing and revoking the key.
 */
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix::server {
namespace {

std::string program() {
    const char* build = std::getenv("PELLIX_BUILD_DIR");
    // Without PELLIX_BUILD_DIR, the path is relative to the working directory the tests run from.
    return std::string(build ? build : "build/dev") + "/pellix-server/pellix-server";
}

// Runs the program with `arguments`; stdout comes through a pipe, stderr into a file.
struct Child {
    pid_t pid = -1;
    int out = -1;

    Child(const std::vector<std::string>& arguments, const std::filesystem::path& errFile) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            throw std::runtime_error("pipe");
        }
        // In the child, stdout becomes the pipe's write end and stderr the error file. If execv
        // returns, the child exits with 127.
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            std::vector<char*> argv;
            const std::string path = program();
            argv.push_back(const_cast<char*>(path.c_str()));
            for (const auto& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // The parent closes its copy of the write end above, so a read sees EOF once the child
        // exits.
        out = pipeFds[0];
    }
    ~Child() {
        // A child that wait already reaped has pid -1 and is left alone. Any other child is killed
        // and reaped here.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(out);
    }
    std::string line() const {
        std::string text;
        char c = 0;
        while (true) {
            pollfd wait{out, POLLIN, 0};
            // Reads one byte at a time so nothing past the newline is taken from the pipe. EOF, an
            // error or 10 seconds of silence return whatever was read so far.
            if (::poll(&wait, 1, 10000) <= 0 || ::read(out, &c, 1) != 1 || c == '\n') {
                return text;
            }
            text += c;
        }
    }
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // A child ended by a signal gives -1 rather than an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(ServeProcess, ManagesKeysServesAndStopsOnSignal) {
    const pellix::testing::TempDir dir;
    const std::string data = (dir / "data").string();

    Child add({"key", "add", "--plan", "free", "--data", data}, dir / "add.err");
    const std::string key = add.line();
    EXPECT_EQ(add.wait(), 0);
    // 36 matches the "plx_" prefix plus 32 characters that KeyRing produces.
    ASSERT_EQ(key.size(), 36u);

    for (const int signal : {SIGTERM, SIGINT}) {
        Child serve({"serve", "--listen", "127.0.0.1:0", "--data", data}, dir / "serve.err");
        const std::string first = serve.line();
        ASSERT_EQ(first.rfind("listening on http://127.0.0.1:", 0), 0u) << first;
        const std::string url = first.substr(std::string("listening on ").size());
        // stoi reads only the leading digits after the last colon, so a trailing slash on the URL
        // does no harm.
        const int port = std::stoi(url.substr(url.rfind(':') + 1));

        httplib::Client client("127.0.0.1", port);
        const auto stats = client.Get("/stats", {{"Authorization", "Bearer " + key}});
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->status, 200);

        // A second service on the same data refuses and leaves the first one serving.
        Child second({"serve", "--listen", "127.0.0.1:0", "--data", data}, dir / "second.err");
        // The second server must exit with 1 and say why on stderr. The /limits request then shows
        // the first one still answers.
        EXPECT_EQ(second.wait(), 1);
        const std::string refusal = pellix::testing::contentsOf(dir / "second.err");
        EXPECT_NE(refusal.find("Another pellix-server is already serving"), std::string::npos)
            << refusal;
        EXPECT_EQ(client.Get("/limits")->status, 200);

        ::kill(serve.pid, signal);
        EXPECT_EQ(serve.wait(), 0);
        const std::string log = pellix::testing::contentsOf(dir / "serve.err");
        // The request log ends in stderr, with status and client address, but must never contain
        // the key.
        EXPECT_NE(log.find("GET /stats 200"), std::string::npos) << log;
        EXPECT_NE(log.find("ms client=127.0.0.1\n"), std::string::npos) << log;
        EXPECT_EQ(log.find(key), std::string::npos) << "the log shows the key";
        // After a clean shutdown no upload leftovers remain in the data directory's tmp folder.
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(data) / "tmp"));
    }

    // Behind a proxy the line names both where it listens and what the links say.
    Child behind({"serve", "--listen", "127.0.0.1:0", "--data", data, "--public-url",
                  "https://files.example.org/"},
                 dir / "behind.err");
    const std::string both = behind.line();
    EXPECT_TRUE(std::regex_match(
        both,
        std::regex(
            R"(listening on http://127\.0\.0\.1:[0-9]+/, public URL https://files\.example\.org/)")))
        << both;
    ::kill(behind.pid, SIGTERM);
    EXPECT_EQ(behind.wait(), 0);

    Child list({"key", "list", "--data", data}, dir / "list.err");
    const std::string listed = list.line();
    EXPECT_EQ(list.wait(), 0);
    // A key is listed by id and plan, tab-separated, never by the key itself.
    EXPECT_EQ(listed.rfind("1\tfree\t", 0), 0u) << listed;
    EXPECT_EQ(listed.find(key), std::string::npos);

    Child revoke({"key", "revoke", key, "--data", data}, dir / "revoke.err");
    EXPECT_EQ(revoke.wait(), 0);
    // The key was revoked by its full value just above, so revoking id 1 again finds no live key.
    // That exits with 1 and an error that does not include the usage text.
    Child again({"key", "revoke", "1", "--data", data}, dir / "again.err");
    EXPECT_EQ(again.wait(), 1);
    const std::string refusal = pellix::testing::contentsOf(dir / "again.err");
    EXPECT_NE(refusal.find("No live key matches 1;"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("usage:"), std::string::npos) << refusal;
}

} // namespace
} // namespace pellix::server
