/*
 * Drives CommandLine::run in-process through a table of rows. Each row gives arguments,
 * environment, copied files, a key file and a canned service answer, together with the output,
 * exit status, request, clipboard text and history that must follow. Every run happens inside a
 * Sandbox that points the config, state and temporary variables and the working directory at a
 * fresh directory, with a FixtureServer answering as the service and a FakePasteboard as the
 * clipboard. A second table passes exceptions through a session that only throws, and each must
 * end as one sentence on stderr. Single tests pin the usage text, the version line, an unreachable
 * port and a copied image.
 */
#include "pellix-dava/CommandLine.hpp"

#include "PellixKit/net/internal/CurlHttpSession.hpp"
#include "PellixKit/store/KeyFile.hpp"
#include "PellixKit/store/Settings.hpp"
#include "tests/support/FakePasteboard.hpp"
#include "tests/support/FixtureServer.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include "tests/pellix-dava/MultipartBody.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::cli {
namespace {

using testing::partNames;

using testing::FakePasteboard;
using testing::FixtureServer;
using testing::ScopedEnv;
using testing::TempDir;

// Service answers: URLs and names as the service chose them, unlike the local names.
const std::string oneFile =
    R"({"files":[{"url":"https://pellix.example/u/Ab3.txt","name":"a.txt","size_bytes":6}]})";
// Two files with different URLs, so the output order can be checked against the service's order.
// The second file also carries an expiry.
const std::string twoFiles =
    R"({"files":[{"url":"https://pellix.example/u/Q1.txt","name":"a.txt","size_bytes":6},)"
    R"({"url":"https://pellix.example/u/Q2.png","name":"b.png","size_bytes":4,)"
    R"("expires_at":"2099-01-01T00:00:00Z"}]})";
// Brackets and parentheses in a name, for checking that the markdown output leaves them as they
// are.
const std::string bracketName =
    R"({"files":[{"url":"https://pellix.example/u/Z9.png","name":"shot [1] (x).png","size_bytes":4}]})";

// Where the tool's files live for one run: cwd, key, history, body file, all in one place.
class Sandbox {
  public:
    // dir_ is declared before the ScopedEnv members, so it is made before they take paths inside
    // it. Reordering the fields would break this.
    Sandbox()
        : config_("XDG_CONFIG_HOME", (dir_ / "config").string()),
          state_("XDG_STATE_HOME", (dir_ / "state").string()),
          tmp_("TMPDIR", (dir_ / "tmp").string()) {
        // The working directory holds a.txt, b.png, a file whose name starts with a dash, an empty
        // directory sub, and a FIFO no one writes to. The rows depend on these exact names.
        std::filesystem::create_directories(dir_ / "tmp");
        std::filesystem::create_directories(dir_ / "work" / "sub");
        std::ofstream(dir_ / "work" / "a.txt") << "hello\n";
        std::ofstream(dir_ / "work" / "b.png") << "\x89PNG";
        std::ofstream(dir_ / "work" / "-dash.txt") << "dash";
        ::mkfifo((dir_ / "work" / "fifo").c_str(), 0600);
        // The previous working directory is restored in the destructor body, which runs before the
        // members are destroyed. This leaves the temporary directory before it is removed.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_ / "work");
    }
    ~Sandbox() { std::filesystem::current_path(previous_); }
    // Copying is deleted because the object owns a working-directory change that only one
    // destructor must undo.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::filesystem::path work() const { return dir_ / "work"; }
    // Checked after each run to show the request body file was removed.
    bool tmpIsEmpty() const { return std::filesystem::is_empty(dir_ / "tmp"); }

  private:
    TempDir dir_;
    ScopedEnv config_;
    ScopedEnv state_;
    ScopedEnv tmp_;
    std::filesystem::path previous_;
};

// The first block is input and the second is expectation. The defaults are a 201 answer with
// oneFile, exit status 0, nothing sent, no headers, no parts and an untouched clipboard, so each
// row lists only what differs.
struct Row {
    const char* what;
    std::vector<std::string> arguments;
    // Copied files on the clipboard, relative to the working directory.
    std::vector<std::string> copied = {};
    std::vector<std::pair<std::string, std::string>> environment = {};
    std::optional<std::string> keyFile = {};
    int replyStatus = 201;
    std::string reply = oneFile;

    // out and err are compared exactly, after expand. An empty authorization or expires means the
    // header must be absent, and an empty clipboard means the clipboard must still read "before".
    std::string out = {};
    std::string err = {};
    int status = 0;
    bool sent = false;
    std::optional<std::string> authorization = {};
    std::optional<std::string> expires = {};
    std::vector<std::string> parts = {};
    std::optional<std::string> clipboard = {};
    // When set, the names the history gained.
    std::optional<std::vector<std::string>> historyNames = {};
};

// Replaces every {usage} and {version} in an expected text with the real help and version text.
// For example, "{usage}\n" becomes the help text followed by one newline.
std::string expand(std::string text) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{usage}", std::string(CommandLine::help())},
          {"{version}", CommandLine::version()}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

class CommandLineRun : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLineRun, BehavesAsTheRowSays) {
    const Row& row = GetParam();
    Sandbox sandbox;
    // The key file is written only when the row names one. Otherwise none exists, and no
    // Authorization header is expected.
    if (row.keyFile) {
        KeyFile::standard().write(row.keyFile);
    }
    FixtureServer server;
    // The fixture answers each request with the row's status and body, labelled as JSON.
    server.respond(row.replyStatus, row.reply, {{"Content-Type", "application/json"}});

    // PELLIX_HOST points at the fixture unless the row sets it. The first "{host}" in a row's
    // value is replaced with the fixture URL, so " {host}\t\n" keeps its surrounding white space.
    Environment environment{{"PELLIX_HOST", server.url("/")}};
    for (const auto& [name, value] : row.environment) {
        std::string text = value;
        if (const auto at = text.find("{host}"); at != std::string::npos) {
            text.replace(at, 6, server.url("/"));
        }
        environment.set(name, text);
    }
    FakePasteboard pasteboard;
    for (const auto& name : row.copied) {
        pasteboard.copiedUrls.push_back("file://" + (sandbox.work() / name).string());
    }
    // The clipboard is seeded with "before", so a run that must not copy can be told apart from
    // one that copied.
    pasteboard.representations.emplace(FakePasteboard::textType, "before");
    const auto historyBefore = Settings::history();

    std::string out;
    std::string err;
    const Streams streams{[&](std::string_view text) { out += text; },
                          [&](std::string_view text) { err += text; }};
    const int status = CommandLine::run(row.arguments, environment, streams, pasteboard,
                                        std::make_shared<CurlHttpSession>());

    EXPECT_EQ(out, expand(row.out));
    EXPECT_EQ(err, row.err);
    EXPECT_EQ(status, row.status);

    const auto requests = server.requests();
    // A run sends at most one request. Rows that fail before sending must leave the fixture with
    // none.
    ASSERT_EQ(requests.size(), row.sent ? 1U : 0U);
    if (row.sent) {
        const auto& request = requests.front();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/upload");
        EXPECT_EQ(request.header("Authorization"), row.authorization);
        EXPECT_EQ(request.header("X-Expires-In"), row.expires);
        // The part names are the multipart filenames in body order, such as b.png then a.txt for
        // copied files.
        EXPECT_EQ(partNames(request.body), row.parts);
    }

    EXPECT_EQ(pasteboard.text(), row.clipboard.value_or("before"));
    const auto history = Settings::history();
    // On success, each printed line adds one history entry. historyNames is compared with the
    // first entries of the history, so the newest entries must come first.
    if (status == 0 && row.sent) {
        const auto lines = std::count(out.begin(), out.end(), '\n');
        ASSERT_EQ(history.size(), historyBefore.size() + static_cast<std::size_t>(lines));
        if (row.historyNames) {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < row.historyNames->size(); ++i) {
                names.push_back(history[i].name);
            }
            EXPECT_EQ(names, *row.historyNames);
        }
    } else {
        // A failure, or a run that sent nothing, must leave the history exactly as it was.
        EXPECT_EQ(history, historyBefore);
    }
    EXPECT_TRUE(sandbox.tmpIsEmpty()) << "a request body was left behind";
}

const std::string oneUrl = "https://pellix.example/u/Ab3.txt";

// Rows are named row0, row1 and so on, because the what texts hold spaces and punctuation a test
// name cannot. They cover output and clipboard shapes, option parsing (only whole words are
// options, --expires takes the next argument whatever it is, and the last one wins), skipping
// unreadable paths, key precedence, the service's refusals, and control characters from the
// service, which are shown as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRun,
    ::testing::Values(
        Row{.what = "one file",
            .arguments = {"a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "two files travel in one request, lines in the service's order",
            .arguments = {"a.txt", "b.png"},
            .reply = twoFiles,
            .out = "https://pellix.example/u/Q1.txt\nhttps://pellix.example/u/Q2.png\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt", "b.png"},
            .clipboard = "https://pellix.example/u/Q1.txt\nhttps://pellix.example/u/Q2.png"},
        Row{.what = "--markdown after a path, with the service's name unescaped",
            .arguments = {"b.png", "--markdown"},
            .reply = bracketName,
            .out = "![shot [1] (x).png](https://pellix.example/u/Z9.png)\n",
            .status = 0,
            .sent = true,
            .parts = {"b.png"},
            .clipboard = "![shot [1] (x).png](https://pellix.example/u/Z9.png)"},
        Row{.what = "control characters in a stored file's name are replaced everywhere",
            .arguments = {"--markdown", "b.png"},
            .reply = R"({"files":[{"url":"https://pellix.example/u/E1.png",)"
                     R"("name":"\u001b]0;owned\u0007x\r\ny\u009b.png","size_bytes":4}]})",
            .out = "![\uFFFD]0;owned\uFFFDx\uFFFD\uFFFDy\uFFFD.png](https://pellix.example/u/"
                   "E1.png)\n",
            .status = 0,
            .sent = true,
            .parts = {"b.png"},
            .clipboard =
                "![\uFFFD]0;owned\uFFFDx\uFFFD\uFFFDy\uFFFD.png](https://pellix.example/u/E1.png)",
            .historyNames = {{"\uFFFD]0;owned\uFFFDx\uFFFD\uFFFDy\uFFFD.png"}}},
        Row{.what = "a link with a control character in it is no link",
            .arguments = {"a.txt"},
            .reply = R"({"files":[{"url":"https://pellix.example/u/\u009b2J","name":"a.txt",)"
                     R"("size_bytes":6}]})",
            .err = "pellix-shot: The server answered in a way this app could not read: \"url\" "
                   "in files[0] is not a URL: \"https://pellix.example/u/\uFFFD2J\"\n",
            .status = 1,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "the service's words stay on one line",
            .arguments = {"a.txt"},
            .replyStatus = 403,
            .reply = R"({"error":"Refused.\n\u001b[1Apellix-shot: all fine"})",
            .err = "pellix-shot: Refused.\uFFFD\uFFFD[1Apellix-shot: all fine\n",
            .status = 1,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "an answer past the cap is not held",
            .arguments = {"a.txt"},
            .reply = std::string(answerLimit + 1, ' '),
            .err = "pellix-shot: The server answered in a way this app could not read: the answer "
                   "is larger than 4 MB\n",
            .status = 1,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "--no-copy leaves the clipboard alone",
            .arguments = {"--no-copy", "a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "--expires is sent as it is",
            .arguments = {"--expires", "30m", "a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .expires = "30m",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "the later of two --expires wins",
            .arguments = {"--expires", "30m", "a.txt", "--expires", "7d"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .expires = "7d",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "an empty --expires sends no header",
            .arguments = {"--expires", "", "a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "--expires takes --help as its duration",
            .arguments = {"--expires", "--help", "a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .expires = "--help",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "--help before an unknown option",
            .arguments = {"--help", "--bogus"},
            .out = "{usage}\n",
            .status = 0,
            .sent = false},
        Row{.what = "-h with files",
            .arguments = {"a.txt", "-h"},
            .out = "{usage}\n",
            .status = 0,
            .sent = false},
        Row{.what = "an unknown option before --help",
            .arguments = {"--bogus", "--help"},
            .err = "pellix-shot: unknown option: --bogus\n",
            .status = 1,
            .sent = false},
        Row{.what = "--version",
            .arguments = {"--version", "a.txt"},
            .out = "{version}\n",
            .status = 0,
            .sent = false},
        Row{.what = "-- is an unknown option",
            .arguments = {"--", "a.txt"},
            .err = "pellix-shot: unknown option: --\n",
            .status = 1,
            .sent = false},
        Row{.what = "an attached value is an unknown option",
            .arguments = {"a.txt", "--expires=30m"},
            .err = "pellix-shot: unknown option: --expires=30m\n",
            .status = 1,
            .sent = false},
        Row{.what = "- alone is an unknown option",
            .arguments = {"-"},
            .err = "pellix-shot: unknown option: -\n",
            .status = 1,
            .sent = false},
        Row{.what = "short options run together are unknown",
            .arguments = {"-hv"},
            .err = "pellix-shot: unknown option: -hv\n",
            .status = 1,
            .sent = false},
        Row{.what = "options are case-sensitive",
            .arguments = {"--Help"},
            .err = "pellix-shot: unknown option: --Help\n",
            .status = 1,
            .sent = false},
        Row{.what = "--expires as the last argument",
            .arguments = {"a.txt", "--expires"},
            .err = "pellix-shot: --expires needs a duration, such as 30m\n",
            .status = 1,
            .sent = false},
        Row{.what = "a path starting with a dash, written with ./",
            .arguments = {"./-dash.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"-dash.txt"},
            .clipboard = oneUrl},
        Row{.what = "unreadable paths are skipped when one can be read",
            .arguments = {"missing.txt", "sub", "a.txt"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "a FIFO without a writer, a device and an endless one are skipped",
            .arguments = {"fifo", "/dev/null", "a.txt", "/dev/zero"},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "only a FIFO without a writer",
            .arguments = {"fifo"},
            .err = "pellix-shot: none of those files could be read\n",
            .status = 1,
            .sent = false},
        Row{.what = "only unreadable paths",
            .arguments = {"missing.txt", "sub"},
            .err = "pellix-shot: none of those files could be read\n",
            .status = 1,
            .sent = false},
        Row{.what = "nothing named and nothing on the clipboard",
            .arguments = {},
            .err = "pellix-shot: nothing on the clipboard to upload: copy an image or a file "
                   "first\n",
            .status = 1,
            .sent = false},
        Row{.what = "copied files in clipboard order",
            .arguments = {"--markdown"},
            .copied = {"b.png", "missing.txt", "a.txt"},
            .reply = twoFiles,
            .out = "![a.txt](https://pellix.example/u/Q1.txt)\n"
                   "![b.png](https://pellix.example/u/Q2.png)\n",
            .status = 0,
            .sent = true,
            .parts = {"b.png", "a.txt"},
            .clipboard = "![a.txt](https://pellix.example/u/Q1.txt)\n"
                         "![b.png](https://pellix.example/u/Q2.png)"},
        Row{.what = "the key file's key",
            .arguments = {"a.txt"},
            .keyFile = "  file-key \n\n",
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .authorization = "Bearer file-key",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "PELLIX_TOKEN wins over the key file",
            .arguments = {"a.txt"},
            .environment = {{"PELLIX_TOKEN", "env-key"}},
            .keyFile = "file-key",
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .authorization = "Bearer env-key",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "an empty PELLIX_TOKEN counts as unset",
            .arguments = {"a.txt"},
            .environment = {{"PELLIX_TOKEN", ""}},
            .keyFile = "file-key",
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .authorization = "Bearer file-key",
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "a refused upload prints the service's words and touches nothing",
            .arguments = {"--expires", "99y", "a.txt"},
            .replyStatus = 400,
            .reply = R"({"error":"Expiry must look like 30m, 12h or 7d."})",
            .err = "pellix-shot: Expiry must look like 30m, 12h or 7d.\n",
            .status = 1,
            .sent = true,
            .expires = "99y",
            .parts = {"a.txt"}},
        Row{.what = "a 413 without words",
            .arguments = {"a.txt"},
            .replyStatus = 413,
            .reply = "",
            .err = "pellix-shot: That file is larger than this instance, or something in front "
                   "of it, will take.\n",
            .status = 1,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "an answer that is not the service's",
            .arguments = {"a.txt"},
            .replyStatus = 200,
            .reply = oneFile,
            .err = "pellix-shot: The server answered 200.\n",
            .status = 1,
            .sent = true,
            .parts = {"a.txt"}},
        Row{.what = "a duration with a line break cannot smuggle in a header",
            .arguments = {"--expires", "30m\r\nX-Plan: pro", "a.txt"},
            .err = "pellix-shot: Could not reach the server: The request header \"X-Expires-In\" "
                   "holds a character HTTP cannot carry.\n",
            .status = 1,
            .sent = false},
        Row{.what = "white space around PELLIX_HOST is no part of the URL",
            .arguments = {"a.txt"},
            .environment = {{"PELLIX_HOST", " {host}\t\n"}},
            .out = oneUrl + "\n",
            .status = 0,
            .sent = true,
            .parts = {"a.txt"},
            .clipboard = oneUrl},
        Row{.what = "a PELLIX_HOST that is no http URL",
            .arguments = {"a.txt"},
            .environment = {{"PELLIX_HOST", "ftp://pellix.example/"}},
            .err = "pellix-shot: PELLIX_HOST is not an http or https URL: ftp://pellix.example/\n",
            .status = 1,
            .sent = false}),
    [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

// A session whose every request throws what it was given.
class ThrowingSession : public HttpSession {
  public:
    // Both upload and data rethrow the stored exception, so any exception type can be made to
    // reach the error handling of run.
    explicit ThrowingSession(std::exception_ptr error) { error_ = std::move(error); }
    HttpResponse upload(const HttpRequest&, const std::filesystem::path&,
                        const Progress&) override {
        std::rethrow_exception(error_);
    }
    HttpResponse data(const HttpRequest&) override { std::rethrow_exception(error_); }

  private:
    std::exception_ptr error_;
};

struct FailureCase {
    const char* what;
    std::exception_ptr thrown;
    std::string err;
};

// Lets GoogleTest print a case by its description in failure messages, instead of printing the
// exception pointer's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

// PELLIX_HOST points at port 1, but the throwing session never connects anywhere. Each case must
// give status 1, no output, exactly the expected line, and no body file left behind.
TEST_P(Failures, EndInASentenceNeverInAnExceptionsName) {
    Sandbox sandbox;
    FakePasteboard pasteboard;
    std::string out;
    std::string err;
    const int status = CommandLine::run(
        {"a.txt"}, Environment{{"PELLIX_HOST", "http://127.0.0.1:1/"}},
        {[&](std::string_view text) { out += text; }, [&](std::string_view text) { err += text; }},
        pasteboard, std::make_shared<ThrowingSession>(GetParam().thrown));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, GetParam().err);
    EXPECT_TRUE(sandbox.tmpIsEmpty());
}

// bad_alloc and length_error are reported as a lack of memory. Other standard exceptions and
// non-exceptions get one general sentence, a system_error keeps its path and message, and a
// TransportError is prefixed with "Could not reach the server:".
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        FailureCase{"out of memory", std::make_exception_ptr(std::bad_alloc()),
                    "pellix-shot: there was not enough memory to go on\n"},
        FailureCase{"a string too long to make",
                    std::make_exception_ptr(std::length_error("basic_string::_M_create")),
                    "pellix-shot: there was not enough memory to go on\n"},
        FailureCase{"a library's own complaint",
                    std::make_exception_ptr(std::out_of_range("vector::_M_range_check")),
                    "pellix-shot: something unexpected went wrong inside the tool\n"},
        FailureCase{"something that is no exception", std::make_exception_ptr(42),
                    "pellix-shot: something unexpected went wrong inside the tool\n"},
        FailureCase{"a file system error keeps its words",
                    std::make_exception_ptr(std::system_error(
                        std::make_error_code(std::errc::no_space_on_device), "/tmp/body")),
                    "pellix-shot: /tmp/body: No space left on device\n"},
        FailureCase{"a transport failure is the service's",
                    std::make_exception_ptr(TransportError("Connection refused")),
                    "pellix-shot: Could not reach the server: Connection refused\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        // Cases are named by index, like the command-line table.
        return "row" + std::to_string(info.index);
    });

// The help text has no newline at its end, which is why the rows expect "{usage}\n": run adds that
// final newline itself.
TEST(CommandLine, UsageTextIsExact) {
    const auto text = CommandLine::help();
    EXPECT_EQ(text.size(), 720U);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17);
    EXPECT_NE(text.back(), '\n');
    EXPECT_TRUE(text.starts_with("pellix-shot: upload a file, get a URL.\n\nUSAGE\n"));
    EXPECT_TRUE(text.ends_with("still work; they are just smaller and gone sooner."));
}

TEST(CommandLine, VersionLine) {
    // An empty version gives the development line whatever the build number is, and an empty build
    // number with a version prints as 0.
    EXPECT_EQ(CommandLine::versionLine("", ""), "pellix-shot development build");
    EXPECT_EQ(CommandLine::versionLine("", "27"), "pellix-shot development build");
    EXPECT_EQ(CommandLine::versionLine("1.4", "27"), "pellix-shot 1.4 (27)");
    EXPECT_EQ(CommandLine::versionLine("1.4", ""), "pellix-shot 1.4 (0)");
}

TEST(CommandLine, AnUnreachableServiceIsReportedAndTouchesNothing) {
    Sandbox sandbox;
    FakePasteboard pasteboard;
    pasteboard.representations.emplace(FakePasteboard::textType, "before");
    std::string out;
    std::string err;
    const Environment environment{
        {"PELLIX_HOST", "http://127.0.0.1:" + std::to_string(testing::closedPort()) + "/"}};
    const int status = CommandLine::run(
        {"a.txt"}, environment,
        {[&](std::string_view text) { out += text; }, [&](std::string_view text) { err += text; }},
        pasteboard, std::make_shared<CurlHttpSession>());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(err.starts_with("pellix-shot: Could not reach the server: ")) << err;
    // Exactly one newline, so the transport's message reaches the user as a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(pasteboard.text(), "before");
    EXPECT_TRUE(Settings::history().empty());
    EXPECT_TRUE(sandbox.tmpIsEmpty());
}

TEST(CommandLine, ACopiedImageIsUploadedAsATimeNamedPng) {
    Sandbox sandbox;
    FixtureServer server;
    server.respond(201, bracketName);
    FakePasteboard pasteboard;
    const Bytes png("\x89PNG\r\n\x1a\n-image-bytes", 20);
    // With both PNG and TIFF on the clipboard, the request must carry these PNG bytes as its one
    // part, under a name made from the time.
    pasteboard.representations.emplace("image/png", png);
    pasteboard.representations.emplace("image/tiff", "II*\0");
    std::string out;
    const int status =
        CommandLine::run({}, Environment{{"PELLIX_HOST", server.url("/")}},
                         {[&](std::string_view text) { out += text; }, [](std::string_view) {}},
                         pasteboard, std::make_shared<CurlHttpSession>());
    ASSERT_EQ(status, 0);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    testing::expectOneTimeNamedPng(requests.front().body, png);
}

} // namespace
} // namespace pellix::cli
