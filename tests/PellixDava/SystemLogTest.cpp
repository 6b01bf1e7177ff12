/*
 * Tests that SystemLog::make picks the journal writer only when its path is a bound Unix socket,
 * and standard-error output otherwise. It also checks that the standard-error writer prints one
 * prefixed line per message, naming the message's category.
 */
#include "PellixDava/platform/journal/SystemLog.hpp"
#include "PellixDava/platform/journal/JournalLog.hpp"
#include "PellixDava/platform/journal/StderrLog.hpp"
#include "PellixKit/base/FileDescriptor.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

namespace pellix::app {
namespace {

using pellix::testing::TempDir;

// A listening Unix socket at `path`, as journald keeps one.
FileDescriptor socketAt(const std::filesystem::path& path) {
    FileDescriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, so the zero-filled address keeps its
    // terminator; a longer path would be cut short.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

TEST(SystemLog, TheJournalWhenItsSocketIsThereElseStandardError) {
    TempDir dir;
    const auto socket = socketAt(dir / "socket");
    // An empty regular file gives a path that exists but is not a socket.
    pellix::testing::writeRaw(dir / "file", "");
    EXPECT_NE(dynamic_cast<JournalLog*>(SystemLog::make(dir / "socket").get()), nullptr);
    // The empty name makes the path the directory itself, another existing path that is not a
    // socket.
    for (const char* notASocket : {"missing", "file", ""}) {
        SCOPED_TRACE(notASocket);
        EXPECT_NE(dynamic_cast<StderrLog*>(SystemLog::make(dir / notASocket).get()), nullptr);
    }
}

TEST(SystemLog, StandardErrorGetsOneLineNamingTheCategory) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor readEnd(ends[0]);
    {
        FileDescriptor writeEnd(ends[1]);
        StderrLog log(writeEnd.get());
        log.write("upload", "Not uploaded: <private>");
        log.write("notify", "Toast shown.");
    }
    // 256 bytes holds both expected lines in one read; the string is then trimmed to what arrived.
    std::string text(256, '\0');
    const ssize_t got = ::read(readEnd.get(), text.data(), text.size());
    ASSERT_GT(got, 0);
    text.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(text, "PellixDava: upload: Not uploaded: <private>\n"
                    "PellixDava: notify: Toast shown.\n");
}

} // namespace
} // namespace pellix::app
