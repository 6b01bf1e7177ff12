/*
 * Tests how Clipboard turns a pasteboard into upload payloads: copied file URLs come first and in
 * clipboard order, then a PNG, or a TIFF converted to PNG, named from local time. It also covers
 * decoding file URLs, where only local hosts are accepted, reading whole files including ones that
 * report no size, and reads that fail and give no payload. FakePasteboard stands in for the system
 * clipboard and records the calls made on it; the ClipboardFiles fixture pins TZ and the moment so
 * image names are predictable.
 */
#include "PellixKit/clipboard/Clipboard.hpp"

#include "tests/PellixKit/TestImages.hpp"
#include "tests/support/FakePasteboard.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix {
namespace {

using namespace std::chrono;
using testing::FakePasteboard;

// The length 22 is passed so the bytes are taken exactly; later tests check they come back
// identical, not re-encoded.
const Bytes pngBytes("\x89PNG\r\n\x1a\n-not-inspected", 22);

// Percent-encodes everything but unreserved characters and '/', as file managers do.
std::string fileUrl(const std::filesystem::path& path, std::string_view host = "") {
    std::string url = "file://" + std::string(host);
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            constexpr char hex[] = "0123456789ABCDEF";
            url += '%';
            // c >> 4 picks the high hex digit and c & 15 the low one; c is unsigned, so bytes
            // above 127 encode without sign extension.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

class ClipboardFiles : public ::testing::Test {
  protected:
    std::filesystem::path write(const std::string& name, const Bytes& contents) {
        auto path = dir / name;
        // Binary mode keeps every byte, NUL included, as written.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // TZ is UTC for every fixture test, so names made from now do not depend on the machine's
    // zone.
    const testing::ScopedEnv utc{"TZ", "UTC0"};
    testing::TempDir dir;
    FakePasteboard pasteboard;
    // A fixed instant, so image names are the same on every run.
    const Date now{seconds(1738333530)};
};

TEST_F(ClipboardFiles, CopiedFilesWinOverAnImageInClipboardOrder) {
    // second.txt is copied first and stays first: order follows the clipboard, not the names, and
    // a localhost host counts as local.
    pasteboard.copiedUrls = {fileUrl(write("second.txt", "two")),
                             fileUrl(write("first.txt", "one"), "localhost")};
    pasteboard.representations["image/png"] = pngBytes;

    EXPECT_EQ(Clipboard::anything(pasteboard, now),
              (std::vector<Payload>{{"second.txt", "two"}, {"first.txt", "one"}}));
}

TEST_F(ClipboardFiles, UnreadableUrlsAreSkippedAndAFolderFallsThroughToTheImage) {
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    // A folder, a missing file and text that is no URL each give nothing, so there is no file and,
    // with no image yet, nothing at all.
    pasteboard.copiedUrls = {fileUrl(folder), fileUrl(dir / "missing.txt"), "not a url at all"};

    EXPECT_EQ(Clipboard::files(pasteboard), std::vector<Payload>{});
    EXPECT_EQ(Clipboard::anything(pasteboard, now), std::vector<Payload>{});

    // Once an image is present, anything returns it because no usable file remains.
    pasteboard.representations["image/png"] = pngBytes;
    EXPECT_EQ(Clipboard::anything(pasteboard, now),
              (std::vector<Payload>{{"2025-01-31-142530.png", pngBytes}}));
}

TEST_F(ClipboardFiles, RemoteUrlsAreNeverRead) {
    // Each URL names a file that exists here; reading it would mean ignoring the host.
    const auto path = write("local.txt", "here");
    // Each URL is refused for its own reason: another scheme, another host, a port or user part,
    // or a relative path.
    const std::string remote[] = {
        "http://localhost" + path.string(), "https://127.0.0.1" + path.string(),
        "ftp://localhost" + path.string(),  fileUrl(path, "otherhost"),
        fileUrl(path, "localhost:80"),      fileUrl(path, "user@localhost"),
        "smb://server" + path.string(),     "file:" + path.filename().string(),
    };
    for (const auto& url : remote) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Clipboard::payload(std::string_view(url)), std::nullopt);
    }
    // The one local URL after the refused ones shows that refused URLs are skipped rather than
    // ending the list.
    pasteboard.copiedUrls.assign(std::begin(remote), std::end(remote));
    pasteboard.copiedUrls.push_back(fileUrl(path));
    EXPECT_EQ(Clipboard::files(pasteboard), (std::vector<Payload>{{"local.txt", "here"}}));
}

TEST_F(ClipboardFiles, NamesKeepSpacesAndNonAsciiLetters) {
    // Spaces, %, #, ?, + and non-ASCII letters must survive both the plain path and the
    // percent-encoded URL route.
    for (const std::string name : {"my holiday photo.png", "Übersicht – été 2025.pdf",
                                   "100% sure #1?.txt", "写真.jpg", "a+b.txt"}) {
        SCOPED_TRACE(name);
        const auto path = write(name, "x");
        EXPECT_EQ(Clipboard::payload(path), (Payload{name, "x"}));
        EXPECT_EQ(Clipboard::payload(std::string_view(fileUrl(path))), (Payload{name, "x"}));
    }
}

TEST_F(ClipboardFiles, ReadsWholeContentsOrNothing) {
    // Three megabytes and seven bytes of varying values, so a short read or a mistake at a chunk
    // boundary would change the result.
    Bytes large(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>((i * 131) ^ (i >> 9));
    }
    EXPECT_EQ(Clipboard::payload(write("large.bin", large)), (Payload{"large.bin", large}));
    EXPECT_EQ(Clipboard::payload(write("empty.txt", "")), (Payload{"empty.txt", ""}));
    EXPECT_EQ(Clipboard::payload(write("nul.bin", Bytes("a\0b", 3))),
              (Payload{"nul.bin", Bytes("a\0b", 3)}));
    EXPECT_EQ(Clipboard::payload(dir / "missing.txt"), std::nullopt);
    // A directory gives no payload, whether named by path or by URL with a trailing slash.
    EXPECT_EQ(Clipboard::payload(dir.path()), std::nullopt);
    EXPECT_EQ(Clipboard::payload(std::string_view(fileUrl(dir.path()) + "/")), std::nullopt);
}

TEST_F(ClipboardFiles, FilesThatReportNoSizeAreReadToTheEnd) {
    // /proc files report a size of 0 but have contents.
    const auto status = Clipboard::payload(std::filesystem::path("/proc/self/status"));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->name, "status");
    EXPECT_NE(status->data.find("Pid:"), std::string::npos);
}

TEST_F(ClipboardFiles, FileWhoseReadFailsGivesNothing) {
    // Opens fine, but reading at offset 0 (an unmapped address) fails with EIO.
    EXPECT_EQ(Clipboard::payload(std::filesystem::path("/proc/self/mem")), std::nullopt);
}

TEST_F(ClipboardFiles, FileWithoutReadPermissionGivesNothing) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const auto path = write("secret.txt", "x");
    // perms::none clears every permission bit, so opening for reading fails for anyone but root.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(Clipboard::payload(path), std::nullopt);
}

struct UrlCase {
    const char* url;
    std::optional<const char*> path;
};

// Lets gtest name a failing case by its URL.
void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << '"' << c.url << '"';
}

class FileUrlPaths : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FileUrlPaths, DecodesLocalFileUrlsOnly) {
    const auto path = Clipboard::pathOfFileUrl(GetParam().url);
    if (GetParam().path) {
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->string(), *GetParam().path);
    } else {
        EXPECT_EQ(path, std::nullopt);
    }
}

// Scheme and localhost match without regard to case; query and fragment are dropped while an
// encoded # stays in the name; + is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, FileUrlPaths,
    ::testing::Values(
        UrlCase{"file:///tmp/a.txt", "/tmp/a.txt"},
        UrlCase{"file://localhost/tmp/a.txt", "/tmp/a.txt"},
        UrlCase{"FILE://LocalHost/tmp/a.txt", "/tmp/a.txt"},
        UrlCase{"file:/tmp/a.txt", "/tmp/a.txt"},
        UrlCase{"file:///tmp/my%20photo%20%C3%A9t%C3%A9.png", "/tmp/my photo été.png"},
        UrlCase{"file:///tmp/100%25%2b1.txt", "/tmp/100%+1.txt"},
        UrlCase{"file:///tmp/a+b.txt", "/tmp/a+b.txt"},
        UrlCase{"file:///tmp/a.txt?query#fragment", "/tmp/a.txt"},
        UrlCase{"file:///tmp/a%23b.txt", "/tmp/a#b.txt"},
        // Malformed escapes and an encoded NUL name no file.
        UrlCase{"file:///tmp/bad%zz", std::nullopt}, UrlCase{"file:///tmp/cut%2", std::nullopt},
        UrlCase{"file:///tmp/cut%", std::nullopt}, UrlCase{"file:///tmp/nul%00.txt", std::nullopt},
        UrlCase{"file://otherhost/tmp/a.txt", std::nullopt},
        UrlCase{"file://localhost.example.com/tmp/a.txt", std::nullopt},
        UrlCase{"file://localhost", std::nullopt}, UrlCase{"file://", std::nullopt},
        UrlCase{"file:a.txt", std::nullopt}, UrlCase{"http://localhost/tmp/a.txt", std::nullopt},
        UrlCase{"https://example.com/a.png", std::nullopt}, UrlCase{"/tmp/a.txt", std::nullopt},
        UrlCase{"", std::nullopt}));

TEST_F(ClipboardFiles, PngIsTakenUnchangedBeforeTiff) {
    pasteboard.representations["image/png"] = pngBytes;
    pasteboard.representations["image/tiff"] = "tiff";

    EXPECT_EQ(Clipboard::image(pasteboard, now), (Payload{"2025-01-31-142530.png", pngBytes}));
    // Only one data request is recorded, so TIFF is never fetched when PNG is there.
    EXPECT_EQ(pasteboard.calls, std::vector<std::string>{"data image/png"});
}

TEST_F(ClipboardFiles, TiffAloneIsConvertedToPng) {
    // A two-pixel picture; decoding the converted PNG must give back the same pixels.
    const testing::Picture picture{2, 1, false, {{1, 2, 3}, {4, 5, 6}}};
    pasteboard.representations["image/tiff"] = testing::tiffOf(picture, COMPRESSION_LZW);

    const auto payload = Clipboard::image(pasteboard, now);
    ASSERT_TRUE(payload.has_value());
    EXPECT_TRUE(payload->name.ends_with(".png"));
    const auto decoded = testing::decodedPng(payload->data);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, picture.pixels);
}

TEST_F(ClipboardFiles, NoImageWhenTiffDoesNotDecodeOrOtherTypesOnly) {
    // Other image types are never used, even when they are the only ones present.
    pasteboard.representations["image/jpeg"] = "\xff\xd8\xff";
    pasteboard.representations["image/bmp"] = "BM";
    EXPECT_EQ(Clipboard::image(pasteboard, now), std::nullopt);

    // TIFF data that does not decode gives no image, and anything then has nothing to return.
    pasteboard.representations["image/tiff"] = std::string("II*\0garbage", 11);
    EXPECT_EQ(Clipboard::image(pasteboard, now), std::nullopt);
    EXPECT_EQ(Clipboard::anything(pasteboard, now), std::vector<Payload>{});
}

TEST(ClipboardPut, ReplacesEverythingWithTheText) {
    FakePasteboard pasteboard;
    pasteboard.copiedUrls = {"file:///tmp/a.txt"};
    pasteboard.representations["image/png"] = pngBytes;
    pasteboard.representations["text/plain"] = "old";

    Clipboard::put("https://a.example/1\nhttps://a.example/2", pasteboard);

    // clear comes before setString, so the old URLs and image are gone and only the text remains.
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "setString"}));
    EXPECT_EQ(pasteboard.text(), "https://a.example/1\nhttps://a.example/2");
    EXPECT_TRUE(pasteboard.urls().empty());
    EXPECT_EQ(pasteboard.data("image/png"), std::nullopt);
}

struct NameCase {
    const char* timeZone;
    double unixSeconds;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.timeZone << ' ' << std::fixed << c.unixSeconds;
}

class ImageNames : public ::testing::TestWithParam<NameCase> {};

// The fraction of a second never rounds up: .999 stays in its second and -0.5 falls in the last
// second before the epoch.
TEST_P(ImageNames, UseLocalTimeToTheSecond) {
    const testing::ScopedEnv zone("TZ", GetParam().timeZone);
    ::tzset();
    const Date at(duration_cast<system_clock::duration>(duration<double>(GetParam().unixSeconds)));
    EXPECT_EQ(Clipboard::name("png", at), GetParam().expected);
}

// Each zone row shifts the instant by that zone's offset so the local name matches the UTC row:
// CET-1 is 3600 s earlier, EST5 18000 s later and +0530 19800 s earlier.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageNames,
    ::testing::Values(NameCase{"UTC0", 1738333530, "2025-01-31-142530.png"},
                      // POSIX zones: "CET-1" is one hour east of UTC.
                      NameCase{"CET-1", 1738329930, "2025-01-31-142530.png"},
                      NameCase{"EST5", 1738351530, "2025-01-31-142530.png"},
                      NameCase{"<+0530>-5:30", 1738313730, "2025-01-31-142530.png"},
                      NameCase{"UTC0", 1738333530.999, "2025-01-31-142530.png"},
                      NameCase{"UTC0", 1738367999, "2025-01-31-235959.png"},
                      NameCase{"CET-1", 1738367999, "2025-02-01-005959.png"},
                      NameCase{"UTC0", 0, "1970-01-01-000000.png"},
                      NameCase{"UTC0", -0.5, "1969-12-31-235959.png"}));

// No tzset is called here, unlike the table test, so the second name shows that Clipboard::name
// follows a changed TZ by itself.
TEST(ImageNamesFollowTheZone, ChangingTzTakesEffect) {
    const Date at(seconds(1738333530));
    {
        const testing::ScopedEnv zone("TZ", "UTC0");
        EXPECT_EQ(Clipboard::name("png", at), "2025-01-31-142530.png");
    }
    const testing::ScopedEnv zone("TZ", "CET-1");
    // The same instant one hour east names 152530 instead of 142530.
    EXPECT_EQ(Clipboard::name("png", at), "2025-01-31-152530.png");
}

} // namespace
} // namespace pellix
