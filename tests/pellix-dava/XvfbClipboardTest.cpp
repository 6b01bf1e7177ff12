// The real X11 clipboard, through xclip, on a private Xvfb display.
#include "PellixKit/base/ChildProcess.hpp"
#include "PellixKit/clipboard/ToolPasteboard.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/TempDir.hpp"

#include "tests/pellix-dava/MultipartBody.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pellix::cli {
namespace {

using testing::partNames;

using namespace std::chrono_literals;
using testing::FixtureServer;
using testing::TempDir;
using testing::ToolProcess;

// An Xvfb server on a display it picks itself; stopped with the test suite.
class Display {
  public:
    // Starts Xvfb with "-displayfd 3" and reads the display number it writes there; any failure
    // returns early with name_ empty, which makes every test skip.
    Display() {
        const auto xvfb = Environment::current().findProgram("Xvfb");
        if (!xvfb) {
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        // The child's standard streams go to /dev/null, and the pipe's write end becomes
        // descriptor 3, the one named after -displayfd.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        std::string program = xvfb->string();
        // -nolisten tcp keeps the server off the network, and one small 24-bit screen is enough
        // for a clipboard.
        std::vector<std::string> texts{program, "-displayfd", "3", "-nolisten",
                                       "tcp",   "-screen",    "0", "320x240x24"};
        // argv points into the strings of texts, which must outlive posix_spawn, and ends with the
        // null pointer that exec requires.
        std::vector<char*> argv;
        for (auto& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        // pid_ is reset so the destructor sends no signal to a process that never started.
        if (failed != 0) {
            pid_ = -1;
            ::close(ready[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        // Each poll waits up to 10 s. The loop stops on a timeout, an error, end of file, or once
        // a newline has arrived, and the number may come in pieces. Because the parent already
        // closed its write end, Xvfb exiting without writing shows up as end of file.
        pollfd entry{ready[0], POLLIN, 0};
        while (::poll(&entry, 1, 10000) > 0) {
            char buffer[16];
            const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(got));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        ::close(ready[0]);
        // Drops the trailing newline and any other non-digits, so "1\n" becomes "1" and the name
        // becomes ":1".
        while (!number.empty() && !std::isdigit(static_cast<unsigned char>(number.back()))) {
            number.pop_back();
        }
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    // Only a server that started is stopped, and waitpid reaps it so it does not linger as a
    // zombie.
    ~Display() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // ":N", or empty when Xvfb could not be started.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// One Display serves the whole suite, while each test gets its own directory, xclip path and
// environment.
class XClipboard : public ::testing::Test {
  protected:
    // Xvfb is started only when xclip exists; when Xvfb itself is missing, the Display exists but
    // has an empty name.
    static void SetUpTestSuite() {
        if (Environment::current().findProgram("xclip")) {
            display_ = std::make_unique<Display>();
        }
    }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override {
        // Covers both cases: no Display at all, or one whose server did not start.
        if (!display_ || display_->name().empty()) {
            GTEST_SKIP() << "needs Xvfb and xclip";
        }
        std::filesystem::create_directories(dir_ / "tmp");
        std::filesystem::create_directories(dir_ / "files");
        xclip_ = *Environment::current().findProgram("xclip");
        // xclip is found on the test's own PATH but runs with only the system PATH and the private
        // display.
        x_ = Environment{{"PATH", "/usr/bin:/bin"}, {"DISPLAY", display_->name()}};
    }

    std::vector<std::string> environment(const std::string& host) const {
        return {"PATH=/usr/bin:/bin",
                "DISPLAY=" + display_->name(),
                "HOME=" + dir_.path().string(),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                "XDG_STATE_HOME=" + (dir_ / "state").string(),
                "TMPDIR=" + (dir_ / "tmp").string(),
                "PELLIX_HOST=" + host};
    }

    // Puts `bytes` on the clipboard as `type`, and waits until the clipboard offers it.
    void copy(const std::string& type, const std::string& bytes) {
        // -i makes xclip read the bytes from standard input.
        ASSERT_TRUE(ChildProcess::write(xclip_, {"-selection", "clipboard", "-t", type, "-i"}, x_,
                                        bytes, 5s));
        // xclip keeps serving the selection from the background, so the offer may lag; it is read
        // back every 20 ms for up to 10 s, and FAIL then ends only this helper.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (read(type) == bytes) {
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        FAIL() << "the clipboard never offered " << type;
    }

    std::optional<Bytes> read(const std::string& type) const {
        // Each read is limited to 2 s, so a stuck owner cannot stall the polling loops.
        return ChildProcess::read(xclip_, {"-selection", "clipboard", "-o", "-t", type}, x_, 2s);
    }

    // The clipboard's text once it equals `expected` (the owner takes over in the
    // background), or what it is when it never does.
    std::optional<Bytes> textBecoming(const std::string& expected) const {
        // The first read is immediate, and the last value read is returned either way, so a failed
        // comparison shows what the clipboard actually held.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        auto text = read("UTF8_STRING");
        while (text != expected && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(20ms);
            text = read("UTF8_STRING");
        }
        return text;
    }

    // Returns the path so a test can pass the file to the tool as an argument.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        auto path = dir_ / "files" / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::unique_ptr<Display> display_;
    TempDir dir_;
    std::filesystem::path xclip_;
    Environment x_;
};

std::unique_ptr<Display> XClipboard::display_;

const std::string answerOne =
    R"({"files":[{"url":"https://pellix.example/u/P1.png","name":"shot.png","size_bytes":4}]})";
// The links come back as F1 then F2, in the answer's order, and standard output and the clipboard
// are both checked against that order.
const std::string answerTwo =
    R"({"files":[{"url":"https://pellix.example/u/F1","name":"one","size_bytes":1},)"
    R"({"url":"https://pellix.example/u/F2","name":"two","size_bytes":1}]})";

TEST_F(XClipboard, ACopiedPngIsUploadedAsItIsAndTheLinkReplacesIt) {
    const Bytes png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-and-the-rest", 29);
    copy("image/png", png);
    FixtureServer server;
    server.respond(201, answerOne);

    const auto result = ToolProcess({}, environment(server.url("/"))).finish();
    ASSERT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(result.out, "https://pellix.example/u/P1.png\n");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    testing::expectOneTimeNamedPng(requests.front().body, png);
    // Polled, because after the tool exits the new clipboard owner may take over in the
    // background.
    EXPECT_EQ(textBecoming("https://pellix.example/u/P1.png"), "https://pellix.example/u/P1.png");
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
}

// Each text must contain "{a}" and "{b}" once: a missing marker makes find return npos, and
// replace then throws.
struct CopiedCase {
    const char* type;
    // "{a}" and "{b}" stand for the two files' URIs.
    const char* text;
};

class XCopiedFiles : public XClipboard, public ::testing::WithParamInterface<CopiedCase> {};

TEST_P(XCopiedFiles, AreUploadedInClipboardOrderAndTheLinksCopiedOnePerLine) {
    write("first file.txt", "1");
    write("café.txt", "2");
    const std::string base = "file://" + (dir_ / "files").string() + "/";
    std::string text = GetParam().text;
    // {b}, the café file, comes before {a} in both texts, so the expected part order, café.txt
    // then first file.txt, is the clipboard's order and not the names'.
    text.replace(text.find("{b}"), 3, base + "caf%C3%A9.txt");
    text.replace(text.find("{a}"), 3, base + "first%20file.txt");
    copy(GetParam().type, text);
    FixtureServer server;
    server.respond(201, answerTwo);

    const auto result = ToolProcess({}, environment(server.url("/"))).finish();
    ASSERT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(result.out, "https://pellix.example/u/F1\nhttps://pellix.example/u/F2\n");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(partNames(server.requests().front().body),
              (std::vector<std::string>{"café.txt", "first file.txt"}));
    EXPECT_EQ(textBecoming("https://pellix.example/u/F1\nhttps://pellix.example/u/F2"),
              "https://pellix.example/u/F1\nhttps://pellix.example/u/F2");
}

// One URI list with a "#" line and CRLF endings, and one x-special/gnome-copied-files text that
// starts with "copy" and has no final newline.
INSTANTIATE_TEST_SUITE_P(
    Formats, XCopiedFiles,
    ::testing::Values(CopiedCase{"text/uri-list", "# from a file manager\r\n{b}\r\n{a}\r\n"},
                      CopiedCase{"x-special/gnome-copied-files", "copy\n{b}\n{a}"}));

// The tool gets a file as argument; after a 500, the clipboard must still hold "before" and no
// history file may be written.
TEST_F(XClipboard, AFailedUploadLeavesTheClipboardAlone) {
    copy("UTF8_STRING", "before");
    const auto file = write("a.txt", "hello");
    FixtureServer server;
    server.respond(500, R"({"error":"Disk full."})");

    const auto result = ToolProcess({file.string()}, environment(server.url("/"))).finish();
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "pellix-shot: Disk full.\n");
    EXPECT_EQ(read("UTF8_STRING"), "before");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "state" / "pellix" / "history.json"));
}

TEST_F(XClipboard, TextWrittenByThePasteboardIsReadBackAsUtf8) {
    ToolPasteboard pasteboard(x_);
    ASSERT_EQ(pasteboard.backend(), ToolPasteboard::Backend::xclip);
    // Four bytes are enough, since only the type matters here: the test checks that setString
    // drops it.
    copy("image/png", "\x89PNG");
    pasteboard.clear();
    pasteboard.setString("naïve → links\nsecond");
    EXPECT_EQ(textBecoming("naïve → links\nsecond"), "naïve → links\nsecond");
    // The image is gone with the previous owner.
    EXPECT_FALSE(pasteboard.data("image/png"));
    // Nor may anything still offer file URIs.
    EXPECT_TRUE(pasteboard.urls().empty());
}

} // namespace
} // namespace pellix::cli
