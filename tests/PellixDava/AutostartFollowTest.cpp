/*
 * Checks that AutostartFollow::follow carries the autostart entry over to a new program location
 * only when the entry belongs to the old copy and is switched on. Each case puts an entry, or
 * none, into a fresh temporary autostart directory. It then calls follow and reads the status as
 * the new copy sees it. Entries that are not followed must keep their exact text.
 */
#include "PellixDava/platform/autostart/AutostartFollow.hpp"

#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using pellix::testing::contentsOf;
using pellix::testing::TempDir;
using pellix::testing::writeRaw;
using Status = LoginItem::Status;

const std::string oldCopy = "/home/ada/Downloads/PellixDava/PellixDava";
const std::string newCopy = "/home/ada/Applications/PellixDava/PellixDava";

// Builds a minimal desktop entry whose Exec value is `program` quoted by DesktopEntry; the `extra`
// lines come after Exec in the same group.
std::string entry(const std::string& program, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Pellix Dava\nExec=" +
           DesktopEntry::execValue(program) + "\n" + extra;
}

TEST(AutostartFollow, TheEntryOfTheOldCopyStartsTheNewOne) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        // Whether the entry is rewritten for the new copy; otherwise it stays as it was.
        bool follows;
    };
    const Case cases[] = {
        {"the old copy's", entry(oldCopy), true},
        {"none", std::nullopt, false},
        {"another copy's", entry("/usr/bin/PellixDava"), false},
        {"the old copy's, switched off", entry(oldCopy, "Hidden=true\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const AutostartLoginItem old(dir / "autostart", oldCopy);
        if (c.file) {
            writeRaw(old.file(), *c.file);
        }
        // follow gives true in every case, including those where nothing is rewritten: a missing,
        // foreign or hidden entry is no failure.
        EXPECT_TRUE(AutostartFollow::follow(old, newCopy));

        // The new copy's item looks at the same file in the same directory, and only its program
        // path differs, so its status tells whether the Exec line now names the new copy.
        const AutostartLoginItem moved(dir / "autostart", newCopy);
        EXPECT_EQ(moved.status(), c.follows ? Status::enabled : Status::notRegistered);
        if (!c.follows) {
            // In the case with no entry, the expected text is empty, so follow must not have
            // written an entry there either.
            EXPECT_EQ(contentsOf(old.file()), c.file.value_or(""));
        }
    }
}

} // namespace
} // namespace pellix::app
