/*
 * Tests LinuxMoveFiles in a throwaway home: copying a folder or a single file into a new
 * Applications folder with modes and symlinks kept, quoted error messages for failed copies with
 * nothing left behind, moving into the trash under XDG_DATA_HOME, existence checks that count
 * dangling links, and stripping only the download-origin extended attributes. The fixture points
 * HOME and XDG_DATA_HOME into the temporary folder before building the sample tree, so every path
 * the tests touch lies inside it.
 */
#include "PellixDava/platform/portable/LinuxMoveFiles.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace pellix::app {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::entriesOf;
using testing::fileMode;
using testing::ScopedEnv;
using testing::writeRaw;

// Sets the mode after writing, so the file ends with exactly this mode whatever mode writeRaw
// created it with.
void writeWithMode(const fs::path& path, const std::string& bytes, mode_t mode) {
    writeRaw(path, bytes);
    ::chmod(path.c_str(), mode);
}

bool hasAttribute(const fs::path& path, const char* name) {
    // Asks only for the attribute's size with a null buffer; lgetxattr reads the path itself
    // rather than a link's target, and returns -1 when the attribute is absent.
    return ::lgetxattr(path.c_str(), name, nullptr, 0) >= 0;
}

// A home of its own (the trash lives in it) with a portable folder and an AppImage in
// ~/Downloads.
class LinuxMoveFilesTest : public ::testing::Test {
  protected:
    LinuxMoveFilesTest() {
        writeWithMode(folder / "PellixDava", "#!/bin/sh\n", 0755);
        writeWithMode(folder / "qt.conf", "[Paths]\n", 0644);
        writeWithMode(folder / "lib" / "libQt6Core.so.6.4.2", "ELF", 0644);
        // A relative link, so the copy test can check that the stored link text is kept as written
        // rather than resolved.
        fs::create_symlink("libQt6Core.so.6.4.2", folder / "lib" / "libQt6Core.so.6");
        fs::create_directories(folder / "plugins" / "platforms");
        ::chmod((folder / "plugins").c_str(), 0750);
        writeWithMode(image, "ELF image", 0755);
    }

    // Declared before the environment overrides and paths, which are built from it in member
    // order; the constructor body runs only after all of them exist.
    testing::TempDir home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ScopedEnv dataHome{"XDG_DATA_HOME", (home / ".local" / "share").string()};
    const fs::path folder = home / "Downloads" / "PellixDava";
    const fs::path image = home / "Downloads" / "Pellix Dava.AppImage";
    const fs::path applications = home / "Applications";
    LinuxMoveFiles files;
};

TEST_F(LinuxMoveFilesTest, CopiesAFolderWithItsModesAndLinksIntoANewApplicationsFolder) {
    const fs::path copy = applications / "PellixDava";
    // applications does not exist yet, so copy has to create it.
    ASSERT_EQ(files.copy(folder, copy), std::nullopt);

    EXPECT_EQ(entriesOf(applications), std::vector<std::string>{"PellixDava"});
    EXPECT_EQ(fileMode(copy / "PellixDava"), 0755u);
    EXPECT_EQ(contentsOf(copy / "PellixDava"), "#!/bin/sh\n");
    EXPECT_EQ(fileMode(copy / "qt.conf"), 0644u);
    EXPECT_EQ(fileMode(copy / "plugins"), 0750u);
    EXPECT_TRUE(fs::is_directory(copy / "plugins" / "platforms"));
    ASSERT_TRUE(fs::is_symlink(copy / "lib" / "libQt6Core.so.6"));
    EXPECT_EQ(fs::read_symlink(copy / "lib" / "libQt6Core.so.6"), "libQt6Core.so.6.4.2");
    EXPECT_TRUE(fs::exists(folder / "PellixDava"));
}

TEST_F(LinuxMoveFilesTest, CopiesAnAppImageWithItsMode) {
    const fs::path copy = applications / "Pellix Dava.AppImage";
    ASSERT_EQ(files.copy(image, copy), std::nullopt);

    EXPECT_EQ(fileMode(copy), 0755u);
    EXPECT_EQ(contentsOf(copy), "ELF image");
}

TEST_F(LinuxMoveFilesTest, AFailedCopySaysWhyAndLeavesNothingBehind) {
    // Something the copy cannot carry, after the first files have been copied.
    ASSERT_EQ(::mkfifo((folder / "plugins" / "pipe").c_str(), 0600), 0);
    fs::create_directories(applications);
    // The fifo inside plugins cannot be copied as a file, so the copy fails partway; the check
    // below expects the half-made copy to be gone.
    const auto error = files.copy(folder, applications / "PellixDava");

    ASSERT_TRUE(error);
    const std::string start = "\u201cPellixDava\u201d could not be copied into \u201c" +
                              applications.string() + "\u201d: ";
    EXPECT_EQ(error->substr(0, start.size()), start);
    EXPECT_GT(error->size(), start.size() + 1);
    EXPECT_EQ(error->back(), '.');
    // The Applications folder was made beforehand, so it remains, but it must be empty.
    EXPECT_EQ(entriesOf(applications), std::vector<std::string>{});
}

TEST_F(LinuxMoveFilesTest, ACopyIntoAFileSaysWhy) {
    // A plain file stands where the target's parent folder should be, so the reason after the
    // colon is the system's Not a directory text.
    writeRaw(applications, "not a folder");
    EXPECT_EQ(files.copy(image, applications / "Pellix Dava.AppImage"),
              "\u201cPellix Dava.AppImage\u201d could not be copied into \u201c" +
                  applications.string() + "\u201d: Not a directory.");
}

TEST_F(LinuxMoveFilesTest, TrashesIntoTheUsersTrash) {
    ASSERT_EQ(files.trash(folder), std::nullopt);

    EXPECT_FALSE(fs::exists(folder));
    const fs::path trash = home / ".local" / "share" / "Trash";
    EXPECT_EQ(contentsOf(trash / "files" / "PellixDava" / "PellixDava"), "#!/bin/sh\n");
    EXPECT_TRUE(fs::exists(trash / "info" / "PellixDava.trashinfo"));

    const auto error = files.trash(home / "gone");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("\u201cgone\u201d could not be moved to the trash: ", 0), 0u) << *error;
}

TEST_F(LinuxMoveFilesTest, SeesWhatIsThereDanglingLinksIncluded) {
    // A link to a missing path: exists must look at the link itself, not follow it, while the
    // missing target itself counts as absent.
    fs::create_symlink(home / "nowhere", home / "dangling");
    EXPECT_TRUE(files.exists(folder));
    EXPECT_TRUE(files.exists(image));
    EXPECT_TRUE(files.exists(home / "dangling"));
    EXPECT_FALSE(files.exists(home / "nowhere"));
}

TEST_F(LinuxMoveFilesTest, RemovesTheDownloadMarksAndNothingElse) {
    const char* marks[] = {"user.xdg.origin.url", "user.xdg.referrer.url"};
    const fs::path marked[] = {folder, folder / "PellixDava",
                               folder / "lib" / "libQt6Core.so.6.4.2",
                               folder / "plugins" / "platforms"};
    for (const fs::path& path : marked) {
        for (const char* name : {marks[0], marks[1], "user.kept"}) {
            // Tags every path with both marks and one unrelated attribute; a file system without
            // user attributes skips the test instead of failing it.
            if (::setxattr(path.c_str(), name, "https://x.example/", 18, 0) != 0) {
                GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
            }
        }
    }
    // Called on the top folder only, so the nested files and folders must be reached by recursion.
    files.removeDownloadMarks(folder);

    for (const fs::path& path : marked) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(hasAttribute(path, marks[0]));
        EXPECT_FALSE(hasAttribute(path, marks[1]));
        EXPECT_TRUE(hasAttribute(path, "user.kept"));
    }
}

} // namespace
} // namespace pellix::app
