/*
 * A table of ProgramCopy::of(appImage, executable) calls, each with the ProgramCopy it should
 * give: a path and a flag in its second field. When appImage names a file that exists, the result
 * is that image with the flag false, whatever the executable. Otherwise the result is the
 * executable, flagged true under /usr, under /usr/local, or under a prefix whose
 * share/applications holds app.pellix.PellixDava.desktop. A prefix with some other desktop file, a
 * plain folder, a build tree or "/usrlocal" gives false.
 */
#include "PellixDava/platform/desktop/ProgramCopy.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using pellix::testing::TempDir;
using pellix::testing::writeRaw;

TEST(ProgramCopy, OnlyAPackagesCopyCountsAsInstalled) {
    TempDir dir;
    // These three files are the only things on disk: the image, the app's desktop file under the
    // "opt" prefix, and an unrelated desktop file under "bare".
    writeRaw(dir / "Pellix_Dava-x86_64.AppImage", "image");
    writeRaw(dir / "opt/share/applications/app.pellix.PellixDava.desktop", "[Desktop Entry]\n");
    writeRaw(dir / "bare/share/applications/other.desktop", "[Desktop Entry]\n");
    const auto image = dir / "Pellix_Dava-x86_64.AppImage";
    // This mount path does not exist on disk; only the image file decides the first row.
    const auto mounted = std::filesystem::path("/tmp/.mount_PellixAbc/usr/bin/PellixDava");
    struct Case {
        std::filesystem::path appImage;
        std::filesystem::path executable;
        ProgramCopy expected;
    };
    const Case cases[] = {
        // The image, not its mount, which holds a prefix of its own.
        {image, mounted, {image, false}},
        {dir / "deleted.AppImage", "/usr/bin/PellixDava", {"/usr/bin/PellixDava", true}},
        {{}, "/usr/local/bin/PellixDava", {"/usr/local/bin/PellixDava", true}},
        {{}, dir / "opt/bin/PellixDava", {dir / "opt/bin/PellixDava", true}},
        {{}, dir / "bare/bin/PellixDava", {dir / "bare/bin/PellixDava", false}},
        {{}, dir / "Pellix Dava/PellixDava", {dir / "Pellix Dava/PellixDava", false}},
        {{},
         "/home/ana/src/pellix/build/dev/PellixDava/PellixDava",
         {"/home/ana/src/pellix/build/dev/PellixDava/PellixDava", false}},
        {{}, "/usrlocal/bin/PellixDava", {"/usrlocal/bin/PellixDava", false}},
    };
    // SCOPED_TRACE tags any failure with the row's two inputs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appImage.string() + " | " + c.executable.string());
        EXPECT_EQ(ProgramCopy::of(c.appImage, c.executable), c.expected);
    }
}

} // namespace
} // namespace pellix::app
