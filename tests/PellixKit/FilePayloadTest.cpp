// Payloads from real files: what kind of file gives one, and what becomes of a file that
// changes between the payload and the request body.
#include "PellixKit/clipboard/Clipboard.hpp"
#include "PellixKit/net/MultipartWriter.hpp"

#include "tests/support/BodyFileDir.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellix {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::writeRaw;

// A Unix socket bound at `path`, kept for as long as the test runs.
class BoundSocket {
  public:
    explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        text.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "cannot bind a socket at " << text;
        }
    }
    ~BoundSocket() { ::close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

  private:
    int fd_;
};

struct PathCase {
    const char* what;
    // Makes the thing to read in `dir` and gives its path.
    std::function<fs::path(const fs::path& dir)> make;
    // Nothing: no payload.
    std::optional<std::string> bytes;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.what;
}

class PathKinds : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathKinds, GiveAPayloadOnlyForARegularFile) {
    const testing::TempDir dir;
    std::optional<BoundSocket> socket;
    if (std::string(GetParam().what) == "a socket") {
        socket.emplace(dir / "socket");
    }
    const fs::path path = GetParam().make(dir.path());
    // Returns at all: nothing that is no regular file is opened for reading, so a FIFO
    // without a writer cannot hold the call, and /dev/zero is not read to its end.
    const auto payload = Clipboard::payload(path);
    if (!GetParam().bytes) {
        EXPECT_EQ(payload, std::nullopt);
        return;
    }
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->name, path.filename().string());
    EXPECT_EQ(payload->data.bytes(), *GetParam().bytes);
    ASSERT_NE(payload->data.file(), nullptr) << "a file's payload is mapped, not copied";
}

fs::path regular(const fs::path& dir) {
    writeRaw(dir / "a.bin", std::string("a\0b", 3));
    return dir / "a.bin";
}

fs::path fifo(const fs::path& dir) {
    EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    return dir / "fifo";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathKinds,
    ::testing::Values(
        PathCase{"a regular file", regular, std::string("a\0b", 3)},
        PathCase{"an empty file",
                 [](const fs::path& dir) {
                     writeRaw(dir / "empty", "");
                     return dir / "empty";
                 },
                 ""},
        PathCase{"a link to a regular file",
                 [](const fs::path& dir) {
                     fs::create_symlink(regular(dir), dir / "link.bin");
                     return dir / "link.bin";
                 },
                 std::string("a\0b", 3)},
        // A file that says it is empty is read as empty, whatever reading it would give.
        PathCase{"a /proc file", [](const fs::path&) { return fs::path("/proc/self/status"); }, ""},
        PathCase{"a missing file", [](const fs::path& dir) { return dir / "missing"; },
                 std::nullopt},
        PathCase{"a directory", [](const fs::path& dir) { return dir; }, std::nullopt},
        PathCase{"a FIFO without a writer", fifo, std::nullopt},
        PathCase{"a link to a FIFO",
                 [](const fs::path& dir) {
                     fs::create_symlink(fifo(dir), dir / "link");
                     return dir / "link";
                 },
                 std::nullopt},
        PathCase{"a socket", [](const fs::path& dir) { return dir / "socket"; }, std::nullopt},
        PathCase{"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }, std::nullopt},
        PathCase{"/dev/zero", [](const fs::path&) { return fs::path("/dev/zero"); }, std::nullopt}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        return "row" + std::to_string(info.index);
    });

// Where the source file lies: beside the body file, where the kernel copies it, or on another
// kind of file system, where it is written from the mapping.
enum class Source { besideTheBody, elsewhere };

struct ChangeCase {
    const char* what;
    Source source;
    // Done to the file after its payload was made, before the body is written.
    std::function<void(const fs::path&)> change;
    bool fails;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.what;
}

// 3 MB and a bit: several pages, and more than one piece when written from the mapping.
const std::size_t fileSize = (3u << 20) + 123;

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
    }
    return bytes;
}

class ChangedFiles : public ::testing::TestWithParam<ChangeCase> {
  protected:
    testing::BodyFileDir tmp;
};

bool sameKindOfFileSystem(const fs::path& a, const fs::path& b) {
    struct statfs first {};
    struct statfs second {};
    return ::statfs(a.c_str(), &first) == 0 && ::statfs(b.c_str(), &second) == 0 &&
           first.f_type == second.f_type;
}

TEST_P(ChangedFiles, FailAsUnreadableAndNeverKillTheProcess) {
    const testing::TempDir beside;
    fs::path dir = beside.path();
    if (GetParam().source == Source::elsewhere) {
        dir = "/dev/shm";
        if (!fs::is_directory(dir) || sameKindOfFileSystem(dir, tmp.path())) {
            GTEST_SKIP() << "no file system of another kind at /dev/shm";
        }
    }
    const fs::path path = dir / ("pellix-test-" + std::to_string(::getpid()) + ".bin");
    const std::string bytes = patterned(fileSize);
    writeRaw(path, bytes);
    const auto payload = Clipboard::payload(path);
    ASSERT_TRUE(payload.has_value());
    GetParam().change(path);

    // A SIGBUS here would end the whole test program.
    if (GetParam().fails) {
        try {
            MultipartWriter("B").write({*payload});
            ADD_FAILURE() << "the body was written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      path.string() + " changed size while it was being read: Input/output error");
        }
    } else {
        const TempFile body = MultipartWriter("B").write({*payload});
        EXPECT_EQ(contentsOf(body.path()),
                  "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                      path.filename().string() +
                      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes +
                      "\r\n--B--\r\n");
    }
    fs::remove(path);
}

void unchanged(const fs::path&) {}

void truncatedToHalf(const fs::path& path) {
    fs::resize_file(path, fileSize / 2);
}

void truncatedToNothing(const fs::path& path) {
    fs::resize_file(path, 0);
}

// Less than a page short: the mapping still reads, only the size tells.
void lostItsLastByte(const fs::path& path) {
    fs::resize_file(path, fileSize - 1);
}

void grown(const fs::path& path) {
    fs::resize_file(path, fileSize + 4096);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedFiles,
    ::testing::Values(
        ChangeCase{"unchanged, copied by the kernel", Source::besideTheBody, unchanged, false},
        ChangeCase{"unchanged, written from the mapping", Source::elsewhere, unchanged, false},
        ChangeCase{"cut to half, copied", Source::besideTheBody, truncatedToHalf, true},
        ChangeCase{"cut to half, written", Source::elsewhere, truncatedToHalf, true},
        ChangeCase{"emptied, copied", Source::besideTheBody, truncatedToNothing, true},
        ChangeCase{"emptied, written", Source::elsewhere, truncatedToNothing, true},
        ChangeCase{"one byte short, copied", Source::besideTheBody, lostItsLastByte, true},
        ChangeCase{"one byte short, written", Source::elsewhere, lostItsLastByte, true},
        ChangeCase{"grown, copied", Source::besideTheBody, grown, true},
        ChangeCase{"grown, written", Source::elsewhere, grown, true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        return "row" + std::to_string(info.index);
    });

} // namespace
} // namespace pellix
