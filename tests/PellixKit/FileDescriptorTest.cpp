#include "PellixKit/base/FileDescriptor.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace pellix {
namespace {

// Whatever size the caller expects, too small (the file grew), exact, too large or none
// (pipes and /proc files), every byte comes back and nothing more.
TEST(FileDescriptorReadAll, ReadsEveryByteWhateverSizeWasExpected) {
    const testing::TempDir dir;
    std::string contents;
    for (int i = 0; contents.size() < 200000; ++i) {
        contents += std::to_string(i) + ' ';
    }
    testing::writeRaw(dir / "file", contents);
    for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, contents.size() - 1,
                                       contents.size(), contents.size() * 3}) {
        const FileDescriptor fd(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(fd.readAll(expected), contents) << expected;
    }
}

TEST(FileDescriptorReadAll, AFailedReadOrAReadyThatSaysNoGivesNothing) {
    const testing::TempDir dir;
    const FileDescriptor directory(::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(directory.readAll(), std::nullopt);

    testing::writeRaw(dir / "file", "text");
    const FileDescriptor fd(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
    int asked = 0;
    EXPECT_EQ(fd.readAll(0, [&] { return ++asked < 2; }), std::nullopt);
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace pellix
