// The real Wayland clipboard, through wl-copy and wl-paste, under a headless compositor.
#include "PellixKit/base/ChildProcess.hpp"
#include "PellixKit/clipboard/ToolPasteboard.hpp"
#include "tests/pellix-dava/MultipartBody.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/HeadlessCompositor.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace pellix::cli {
namespace {

using namespace std::chrono_literals;
using testing::FilePart;
using testing::fileParts;
using testing::FixtureServer;
using testing::HeadlessCompositor;
using testing::TempDir;
using testing::ToolProcess;

// Generous: the compositor and the tools share a busy machine.
constexpr auto patience = 30s;

// Suite-wide state lives in the two static members, which SetUpTestSuite sets once. Each test's
// SetUp then either skips or builds wayland_, the environment that every wl-copy, wl-paste and
// ToolPasteboard call in this file runs with.
class WaylandClipboard : public ::testing::Test {
  protected:
    // Looks for wl-copy and wl-paste on the current PATH first, and starts the compositor only
    // when both are there, then adds whatever the compositor reports missing; with neither tool
    // present, missing_ ends as "wl-copy wl-paste".
    static void SetUpTestSuite() {
        for (const char* tool : {"wl-copy", "wl-paste"}) {
            if (!Environment::current().findProgram(tool)) {
                missing_ += std::string(missing_.empty() ? "" : " ") + tool;
            }
        }
        // When a tool is missing, the compositor is never made and compositor_ stays null.
        if (missing_.empty()) {
            compositor_ = std::make_unique<HeadlessCompositor>();
            for (const auto& program : compositor_->missing()) {
                missing_ += std::string(missing_.empty() ? "" : " ") + program;
            }
        }
    }
    static void TearDownTestSuite() { compositor_.reset(); }

    // The skip must come first: with a tool missing, compositor_ is null and the ready check would
    // dereference it.
    void SetUp() override {
        if (!missing_.empty()) {
            GTEST_SKIP() << "not installed: " << missing_;
        }
        ASSERT_TRUE(compositor_->ready()) << "the compositor did not start";
        std::filesystem::create_directories(dir_ / "tmp");
        std::filesystem::create_directories(dir_ / "files");
        // PATH is cut to the system directories, and the display comes only from the headless
        // compositor's runtime directory and name, so the clipboard tools are pointed at that
        // compositor and not at any desktop on the machine.
        wayland_ = Environment{{"PATH", "/usr/bin:/bin"},
                               {"XDG_RUNTIME_DIR", compositor_->runtimeDir().string()},
                               {"WAYLAND_DISPLAY", compositor_->display()}};
    }

    // The tool's environment: this desktop, a home of its own and the service at `host`.
    std::vector<std::string> environment(const std::string& host) const {
        // Works on a copy, so wayland_ stays as SetUp left it; home, configuration, state and
        // TMPDIR all point into this test's temporary directory, and PELLIX_HOST points at the
        // fixture server.
        Environment tool = wayland_;
        tool.set("HOME", dir_.path().string());
        tool.set("XDG_CONFIG_HOME", (dir_ / "config").string());
        tool.set("XDG_STATE_HOME", (dir_ / "state").string());
        tool.set("TMPDIR", (dir_ / "tmp").string());
        tool.set("PELLIX_HOST", host);
        return tool.entries();
    }

    // Puts `bytes` on the clipboard as `type` only; wl-copy returns once the compositor
    // has taken the offer.
    void copy(const std::string& type, const std::string& bytes) const {
        ASSERT_TRUE(ChildProcess::write(*wayland_.findProgram("wl-copy"), {"--type", type},
                                        wayland_, bytes, patience));
        // Reading the same type back checks that the offer is in place before the test goes on; a
        // failing ASSERT here returns only from copy, not from the calling test.
        ASSERT_EQ(paste(type), bytes);
    }

    std::optional<Bytes> paste(const std::string& type) const {
        // --no-newline keeps wl-paste from adding a newline, so the result compares byte for byte
        // with what was copied.
        return ChildProcess::read(*wayland_.findProgram("wl-paste"),
                                  {"--no-newline", "--type", type}, wayland_, patience);
    }

    // Whether the clipboard offers plain text and nothing else, under the names pasting
    // programs ask for.
    ::testing::AssertionResult offersOnlyPlainText() const {
        const auto listed = ChildProcess::read(*wayland_.findProgram("wl-paste"), {"--list-types"},
                                               wayland_, patience);
        if (!listed) {
            return ::testing::AssertionFailure() << "wl-paste --list-types failed";
        }
        // Accepted names are text/plain with or without ";charset=utf-8", UTF8_STRING, STRING and
        // TEXT; the first line with any other name fails at once and names it.
        const std::regex plain("text/plain(;charset=utf-8)?|UTF8_STRING|STRING|TEXT");
        std::size_t named = 0;
        std::istringstream lines(*listed);
        for (std::string type; std::getline(lines, type);) {
            if (!std::regex_match(type, plain)) {
                return ::testing::AssertionFailure() << "also offered: " << type;
            }
            // The bool adds 0 or 1, so named counts the two text/plain spellings; a list of only
            // "text/plain;charset=utf-8" and "UTF8_STRING" gives 1 and fails below, and an empty
            // list gives 0.
            named += type == "text/plain;charset=utf-8" || type == "text/plain";
        }
        if (named != 2) {
            return ::testing::AssertionFailure() << "offered: " << *listed;
        }
        return ::testing::AssertionSuccess();
    }

    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any tool reads it.
        std::ofstream(dir_ / "files" / name, std::ios::binary) << bytes;
    }

    std::string filesUri() const { return "file://" + (dir_ / "files").string() + "/"; }

    static std::string missing_;
    static std::unique_ptr<HeadlessCompositor> compositor_;
    TempDir dir_;
    Environment wayland_;
};

std::string WaylandClipboard::missing_;
std::unique_ptr<HeadlessCompositor> WaylandClipboard::compositor_;

// The count of 29 is passed because the literal holds NUL bytes, and reading it as a C string
// would stop at the first one.
const Bytes png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-and-the-rest", 29);

// One clipboard format: the offered type, what is copied, the fixture server's 201 answer, the
// parts the upload must hold in order, and the links the tool prints and leaves on the clipboard.
struct CopiedCase {
    const char* name;
    const char* type;
    // What is copied; "{files}" stands for the URI of the folder of the two files.
    std::string copied;
    std::string answer;
    // Each part's filename as a pattern, and its bytes.
    std::vector<FilePart> uploaded;
    std::string links;
};

// gtest finds this overload for the parameter type and prints the case's name instead of its raw
// fields, which include image bytes.
void PrintTo(const CopiedCase& copied, std::ostream* out) {
    *out << copied.name;
}

class WaylandCopied : public WaylandClipboard, public ::testing::WithParamInterface<CopiedCase> {};

TEST_P(WaylandCopied, IsUploadedAsItIsAndTheLinksReplaceIt) {
    write("first file.txt", "1");
    write("café.txt", "22");
    std::string copied = GetParam().copied;
    // Searches from the start each time; 7 is the length of "{files}", and the loop ends because
    // filesUri never contains that marker.
    for (auto at = copied.find("{files}"); at != std::string::npos; at = copied.find("{files}")) {
        copied.replace(at, 7, filesUri());
    }
    copy(GetParam().type, copied);
    FixtureServer server;
    server.respond(201, GetParam().answer);

    // Runs the default program with no arguments, so its only input is what the clipboard holds;
    // finish waits for it to exit.
    const auto result = ToolProcess({}, environment(server.url("/"))).finish();
    ASSERT_TRUE(result.exited(0)) << result.err;
    EXPECT_EQ(result.out, GetParam().links + "\n");
    ASSERT_EQ(server.requests().size(), 1U);
    const auto parts = fileParts(server.requests().front().body);
    ASSERT_EQ(parts.size(), GetParam().uploaded.size());
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // The names are patterns because the image's file name is generated: the Png case accepts
        // four digits, two, two and six, joined by dashes, then ".png".
        EXPECT_TRUE(
            std::regex_match(parts[index].name, std::regex(GetParam().uploaded[index].name)))
            << parts[index].name;
        EXPECT_EQ(parts[index].bytes, GetParam().uploaded[index].bytes) << parts[index].name;
    }
    // Written before the tool ended, in place of what was copied.
    EXPECT_EQ(paste("text/plain;charset=utf-8"), GetParam().links);
    EXPECT_TRUE(offersOnlyPlainText());
}

// Both file-list cases name the same two files in opposite orders. The uri-list has a "#" comment
// line and CRLF endings; the other type starts with a "copy" line and has no final newline. Each
// case's parts and links keep its clipboard order.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, WaylandCopied,
    ::testing::Values(
        CopiedCase{"Png",
                   "image/png",
                   png,
                   R"({"files":[{"url":"https://pellix.example/u/P1.png","name":"a.png",)"
                   R"("size_bytes":29}]})",
                   {{R"(\d{4}-\d{2}-\d{2}-\d{6}\.png)", png}},
                   "https://pellix.example/u/P1.png"},
        CopiedCase{"UriList",
                   "text/uri-list",
                   "# from a file manager\r\n{files}caf%C3%A9.txt\r\n{files}first%20file.txt\r\n",
                   R"({"files":[{"url":"https://pellix.example/u/F1","name":"café.txt",)"
                   R"("size_bytes":2},{"url":"https://pellix.example/u/F2",)"
                   R"("name":"first file.txt","size_bytes":1}]})",
                   {{"café\\.txt", "22"}, {"first file\\.txt", "1"}},
                   "https://pellix.example/u/F1\nhttps://pellix.example/u/F2"},
        CopiedCase{"GnomeCopiedFiles",
                   "x-special/gnome-copied-files",
                   "copy\n{files}first%20file.txt\n{files}caf%C3%A9.txt",
                   R"({"files":[{"url":"https://pellix.example/u/F2","name":"first file.txt",)"
                   R"("size_bytes":1},{"url":"https://pellix.example/u/F1",)"
                   R"("name":"café.txt","size_bytes":2}]})",
                   {{"first file\\.txt", "1"}, {"café\\.txt", "22"}},
                   "https://pellix.example/u/F2\nhttps://pellix.example/u/F1"}),
    [](const ::testing::TestParamInfo<CopiedCase>& info) { return info.param.name; });

// A 500 answer with an error message must make the tool exit with status 1, print that message on
// standard error and leave the image on the clipboard.
TEST_F(WaylandClipboard, AFailedUploadLeavesTheCopiedImageInPlace) {
    copy("image/png", png);
    FixtureServer server;
    server.respond(500, R"({"error":"Disk full."})");

    const auto result = ToolProcess({}, environment(server.url("/"))).finish();
    EXPECT_TRUE(result.exited(1));
    EXPECT_EQ(result.err, "pellix-shot: Disk full.\n");
    EXPECT_EQ(paste("image/png"), png);
}

TEST_F(WaylandClipboard, TextWrittenByThePasteboardIsReadBackAsUtf8) {
    // Built on the same environment, the pasteboard must pick the Wayland backend; the image
    // copied first lets the test check that clear and setString drop every earlier type.
    ToolPasteboard pasteboard(wayland_);
    ASSERT_EQ(pasteboard.backend(), ToolPasteboard::Backend::wayland);
    copy("image/png", png);
    pasteboard.clear();
    pasteboard.setString("naïve → links\nsecond");
    EXPECT_TRUE(offersOnlyPlainText());
    for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING"}) {
        EXPECT_EQ(paste(type), "naïve → links\nsecond") << type;
    }
}

} // namespace
} // namespace pellix::cli
