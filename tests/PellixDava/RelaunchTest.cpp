#include "PellixDava/platform/portable/Relaunch.hpp"

#include "tests/PellixDava/EventLoop.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pellix::app {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::ScopedEnv;
using testing::writeRaw;

// The new copy: a program under a path with spaces that notes whether the process it waited
// for was still there, what its standard input is, whether the waiting shell stayed behind as
// its parent, and its session, then leaves its marker.
const char* const newCopy = R"(#!/bin/sh
{
    if kill -0 "$PELLIX_TEST_WAITED" 2>/dev/null; then echo early; else echo after; fi
    readlink /proc/$$/fd/0
    if grep -qa 'kill -0' /proc/$PPID/cmdline; then echo 'under the shell'; else echo alone; fi
    ps -o sid= -p $$ | tr -d ' '
} >"$PELLIX_TEST_MARKER.part"
mv "$PELLIX_TEST_MARKER.part" "$PELLIX_TEST_MARKER"
)";

TEST(Relaunch, StartsTheNewCopyOnceTheProcessHasEnded) {
    const testing::TempDir dir;
    const fs::path program = dir / "new copy" / "Pellix Dava";
    writeRaw(program, newCopy);
    ::chmod(program.c_str(), 0755);
    const fs::path marker = dir / "marker";

    QProcess waited;
    waited.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(waited.waitForStarted());
    const ScopedEnv waitedVariable("PELLIX_TEST_WAITED", std::to_string(waited.processId()));
    const ScopedEnv markerVariable("PELLIX_TEST_MARKER", marker.string());

    ASSERT_TRUE(Relaunch::start(program, static_cast<pid_t>(waited.processId())));
    EXPECT_FALSE(fs::exists(marker));
    waited.kill();
    ASSERT_TRUE(waited.waitForFinished());

    ASSERT_TRUE(testing::processEventsUntil([&] { return fs::exists(marker); }));
    const std::string ownSession = std::to_string(::getsid(0));
    const std::string noted = contentsOf(marker);
    const std::string expectedStart = "after\n/dev/null\nalone\n";
    EXPECT_EQ(noted.substr(0, expectedStart.size()), expectedStart) << noted;
    const std::string session = noted.substr(std::min(noted.size(), expectedStart.size()));
    EXPECT_FALSE(session.empty());
    EXPECT_NE(session, ownSession + "\n");
}

} // namespace
} // namespace pellix::app
