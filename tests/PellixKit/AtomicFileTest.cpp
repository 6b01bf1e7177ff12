/*
 * Checks that AtomicFile::write replaces a file's whole contents in one step with exactly the mode
 * given, and that a failed write throws std::system_error and leaves no extra entry in the
 * directory. Each test works in its own TempDir and inspects it through the Files helpers.
 */
#include "PellixKit/store/AtomicFile.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace pellix {
namespace {

using testing::contentsOf;

using testing::entriesOf;
using testing::fileMode;

TEST(AtomicFile, ReplacesTheFileWholeWithExactlyTheModeAskedFor) {
    const testing::TempDir dir;
    const auto path = dir / "data";
    // The old contents are longer than the new nine bytes, so any leftover tail would show in the
    // comparison below.
    std::ofstream(path) << "old contents that are longer";
    ::chmod(path.c_str(), 0644);

    // Under a 0077 umask a file created with 0640 would end up 0600, so expecting exactly 0640
    // checks that the mask does not reduce the mode asked for.
    const mode_t oldMask = ::umask(0077);
    AtomicFile::write(path, std::string("new\0bytes", 9), 0640);
    ::umask(oldMask);

    EXPECT_EQ(contentsOf(path), std::string("new\0bytes", 9));
    EXPECT_EQ(fileMode(path), 0640u);
    // Only "data" may remain, so no temporary file survives a successful write.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data"});
}

TEST(AtomicFile, AFailedReplacementLeavesNoTemporaryFileBehind) {
    const testing::TempDir dir;
    // A non-empty directory where the file should go: the rename over it must fail.
    std::filesystem::create_directories(dir / "data" / "inside");

    EXPECT_THROW(AtomicFile::write(dir / "data", "contents", 0600), std::system_error);
    // The directory still holds just the blocking entry, which is left intact.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "inside"));
}

TEST(AtomicFile, FailsWhenTheDirectoryIsMissing) {
    const testing::TempDir dir;
    try {
        AtomicFile::write(dir / "missing" / "data", "contents", 0600);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

} // namespace
} // namespace pellix
