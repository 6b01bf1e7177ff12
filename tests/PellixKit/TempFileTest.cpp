/*
 * Checks that TempFile keeps its shared owned() list in step with the files its objects manage: a
 * file is listed once while some TempFile holds it, a move passes it on without listing it twice,
 * move assignment removes and unlists the file the target held, destruction removes and unlists
 * the file, and release hands back the path while leaving the file on disk.
 */
#include "PellixKit/base/TempFile.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace pellix {
namespace {

bool isOwned(const std::filesystem::path& path) {
    const auto owned = TempFile::owned();
    // A count of exactly one fails both when the path is missing and when a move left it listed
    // twice.
    return std::count(owned.begin(), owned.end(), path) == 1;
}

TEST(TempFile, OwnedListsEachLiveFileOnceWhateverMovesItMakes) {
    testing::TempDir dir;
    const auto first = dir / "first";
    const auto second = dir / "second";
    std::ofstream(first) << "1";
    std::ofstream(second) << "2";
    {
        TempFile a(first);
        EXPECT_TRUE(isOwned(first));
        TempFile moved(std::move(a));
        EXPECT_TRUE(isOwned(first));
        TempFile b(second);
        b = std::move(moved);
        // The file b owned before is removed and forgotten; first is still owned once.
        EXPECT_FALSE(std::filesystem::exists(second));
        EXPECT_FALSE(isOwned(second));
        EXPECT_TRUE(isOwned(first));
        EXPECT_TRUE(std::filesystem::exists(first));
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(isOwned(first));
}

TEST(TempFile, ReleasedFilesStayOnDiskAndAreNoLongerOwned) {
    testing::TempDir dir;
    const auto kept = dir / "kept";
    std::ofstream(kept) << "k";
    TempFile file(kept);
    EXPECT_EQ(file.release(), kept);
    EXPECT_FALSE(isOwned(kept));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

} // namespace
} // namespace pellix
