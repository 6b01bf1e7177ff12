/*
 * Checks MultipartWriter, which writes a multipart/form-data body for a list of payloads into a
 * temporary file and hands it back as a TempFile. Each payload becomes one part: the boundary, a
 * Content-Disposition naming the field file with a cleaned filename, a Content-Type derived from
 * the name, a blank line, the data and CRLF. The body ends with the closing boundary. The tests
 * cover name cleaning, the file's mode, place and name, bodies of many parts, and removal of the
 * file when writing fails.
 */
#include "PellixKit/net/MultipartWriter.hpp"

#include "tests/support/BodyFileDir.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix {
namespace {

using testing::contentsOf;
using testing::entriesOf;

// Every test writes into its own temporary directory, which must be empty again afterwards.
class MultipartWriterTest : public ::testing::Test {
  protected:
    // The test of the body file expects its parent directory to be this one, so the writer's
    // output lands here.
    testing::BodyFileDir tmp;
    // The explicit length 8 keeps the byte after the embedded NUL; without it the string would end
    // at the \0.
    const std::vector<Payload> payloads{{"a.png", std::string("\x89PNG\r\n\0x", 8)},
                                        {"b.txt", "hello\n"}};
};

// The name given, the filename expected in the header after cleaning, and the expected
// Content-Type.
struct NameCase {
    std::string name;
    std::string filename;
    std::string type;
};

class MultipartWriterNames : public MultipartWriterTest,
                             public ::testing::WithParamInterface<NameCase> {};

TEST_P(MultipartWriterNames, CleansTheFilenameButTypesTheNameAsGiven) {
    const TempFile body = MultipartWriter("B").write({{GetParam().name, "x"}});
    EXPECT_EQ(contentsOf(body.path()),
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                  GetParam().filename + "\"\r\nContent-Type: " + GetParam().type +
                  "\r\n\r\nx\r\n--B--\r\n");
}

// Double quotes and backslashes become underscores, CR and LF are dropped, and non-ASCII letters
// pass untouched. The type still matches an upper-case extension. In shot.png\n the extension used
// for typing is png followed by a newline, which is unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, MultipartWriterNames,
    ::testing::Values(NameCase{"a.png", "a.png", "image/png"},
                      NameCase{"say \"hi\".txt", "say _hi_.txt", "text/plain"},
                      NameCase{"back\\slash.gif", "back_slash.gif", "image/gif"},
                      NameCase{"two\r\nlines.jpg", "twolines.jpg", "image/jpeg"},
                      // The type comes from the name before cleaning.
                      NameCase{"shot.png\n", "shot.png", "application/octet-stream"},
                      NameCase{"Grüße 日本.PNG", "Grüße 日本.PNG", "image/png"},
                      NameCase{"README", "README", "application/octet-stream"},
                      NameCase{"data.unknownext", "data.unknownext", "application/octet-stream"}));

// With umask 0, a file created with a permissive mode would be readable by others, so the expected
// 0600 shows the writer sets the mode itself. lstat is used so that a symlink in place of the file
// would fail S_ISREG. The name must be pellix-shot-, then 36 upper-case hex digits and hyphens,
// then .multipart.
TEST_F(MultipartWriterTest, TheBodyFileIsTheUsersAloneWhateverTheUmask) {
    const mode_t old = ::umask(0);
    const TempFile body = MultipartWriter("B").write(payloads);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::lstat(body.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(body.path().parent_path(), tmp.path());
    EXPECT_TRUE(std::regex_match(body.path().filename().string(),
                                 std::regex("pellix-shot-[0-9A-F-]{36}\\.multipart")));
}

// More pieces than one vectored write takes at once still come out whole and in order.
TEST_F(MultipartWriterTest, ManyPayloadsAreWrittenWholeAndInOrder) {
    std::vector<Payload> many;
    std::string expected;
    // Part i is named i and holds i copies of one letter, so part 0 has empty data yet still gets
    // its header and trailing CRLF. The names have no extension and are therefore typed
    // application/octet-stream.
    for (int i = 0; i < 700; ++i) {
        many.push_back({std::to_string(i), std::string(static_cast<std::size_t>(i), 'a' + i % 26)});
        expected += "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                    many.back().name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                    std::string(many.back().data.bytes()) + "\r\n";
    }
    expected += "--B--\r\n";
    const TempFile body = MultipartWriter("B").write(many);
    EXPECT_EQ(contentsOf(body.path()), expected);
}

// A write that fails part-way (here: the file size limit) leaves no partial copy behind.
TEST(MultipartWriterWrite, AFailedWriteRemovesThePartialFile) {
    const testing::TempDir tmp;
    const testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    // The file size limit and the ignored signal are set in a forked child so they never reach the
    // test runner. TMPDIR points at tmp, so any file the writer leaves behind would be found
    // there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default, exceeding RLIMIT_FSIZE delivers SIGXFSZ and kills the process. With the
        // signal ignored, the write fails with EFBIG instead, which the writer must report as
        // file_too_large.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            MultipartWriter("B").write({{"big.bin", std::string(1 << 20, 'x')}});
        } catch (const std::system_error& error) {
            code = error.code() == std::errc::file_too_large ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code != 0 ? code : (entriesOf(tmp.path()).empty() ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong error, 3: not a system_error, "
                                         "4: file left behind";
}

} // namespace
} // namespace pellix
