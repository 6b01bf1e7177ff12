/*
 * Tests for PortableCopy, which finds where a portable copy lives and which program starts it.
 * location() gets an optional APPIMAGE value and the running executable. As expected here, an
 * existing AppImage wins, with links resolved. A stale or empty APPIMAGE falls back to the
 * executable's folder, which counts only when it holds qt.conf. An installed binary, an APPIMAGE
 * naming a folder, or an empty executable gives no location.
 */
#include "PellixDava/model/PortableCopy.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

namespace fs = std::filesystem;
using testing::writeRaw;

// A portable folder, an AppImage, an installed copy and links to the first two, in a
// temporary directory.
class PortableCopyTest : public ::testing::Test {
  protected:
    PortableCopyTest() {
        writeRaw(folder / "PellixDava", "#!/bin/sh\n");
        writeRaw(folder / "qt.conf", "[Paths]\n");
        // The split literal stops the \x7f hex escape from swallowing "E" and "F", which are hex
        // digits too.
        writeRaw(image, "\x7f"
                        "ELF");
        writeRaw(installed, "\x7f"
                            "ELF");
        fs::create_directory_symlink(folder, dir / "link to folder");
        fs::create_symlink(image, dir / "link.AppImage");
    }

    testing::TempDir dir;
    // Expected paths are canonical, because location() resolves links and the temporary directory
    // may itself sit behind one.
    const fs::path folder = fs::canonical(dir.path()) / "Downloads" / "PellixDava";
    const fs::path image = fs::canonical(dir.path()) / "Downloads" / "Pellix Dava.AppImage";
    const fs::path installed = fs::canonical(dir.path()) / "usr" / "bin" / "PellixDava";
};

TEST_F(PortableCopyTest, FindsTheLocationOfThisCopy) {
    struct Case {
        const char* what;
        std::optional<std::string> appImage;
        fs::path executable;
        std::optional<fs::path> location;
    };
    const Case cases[] = {
        {"the portable folder", std::nullopt, folder / "PellixDava", folder},
        {"the folder through a link", std::nullopt, dir / "link to folder" / "PellixDava", folder},
        {"an AppImage", image.string(), "/tmp/.mount_Pellix/usr/bin/PellixDava", image},
        {"an AppImage through a link", (dir / "link.AppImage").string(),
         "/tmp/.mount_Pellix/usr/bin/PellixDava", image},
        {"a stale APPIMAGE", (dir / "gone.AppImage").string(), folder / "PellixDava", folder},
        {"APPIMAGE naming a folder", folder.string(), installed, std::nullopt},
        {"an empty APPIMAGE", "", folder / "PellixDava", folder},
        {"installed, without qt.conf", std::nullopt, installed, std::nullopt},
        {"no executable known", std::nullopt, fs::path{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PortableCopy::location(c.appImage, c.executable), c.location);
    }
}

TEST_F(PortableCopyTest, StartsTheExecutableOfAFolderAndAnImageItself) {
    EXPECT_EQ(PortableCopy::executable(folder), folder / "PellixDava");
    EXPECT_EQ(PortableCopy::executable(image), image);
}

// The test binary itself, reached through /proc/self/exe, has no qt.conf beside it and no
// APPIMAGE, so it is no portable copy.
TEST(PortableCopyOfThisProcess, TheTestProgramIsNoPortableCopy) {
    EXPECT_EQ(PortableCopy::location(std::nullopt, "/proc/self/exe"), std::nullopt);
}

} // namespace
} // namespace pellix::app
