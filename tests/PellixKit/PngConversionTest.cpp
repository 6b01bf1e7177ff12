/*
 * Checks PngConversion::fromTiff, which turns TIFF bytes into PNG bytes or gives an empty
 * optional. Round trips build a TIFF from a small Picture with tiffOf, once per compression that
 * the libtiff build supports. Each result is converted, decoded with decodedPng and compared on
 * size, alpha and pixels. A table of malformed inputs must each give nothing and print nothing on
 * stderr. A forked child checks that a huge claimed size is refused before the raster is
 * allocated.
 */
#include "PellixKit/clipboard/internal/PngConversion.hpp"

#include "tests/PellixKit/TestImages.hpp"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellix {
namespace {

using testing::decodedPng;
using testing::Picture;
using testing::Pixel;
using testing::tiffOf;

// Three by two, every pixel different, so a flipped or mirrored result shows.
Picture opaqueSample() {
    return Picture{
        3,
        2,
        false,
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}, {1, 2, 3}}};
}

// The alpha values cover opaque, fully transparent, about half and a quarter, so both the exact
// and the tolerant branches of AlphaIsKeptStraight run.
Picture translucentSample() {
    return Picture{3,
                   2,
                   true,
                   {{255, 0, 0, 255},
                    {0, 255, 0, 0},
                    {40, 80, 120, 255},
                    {200, 100, 50, 128},
                    {255, 255, 255, 64},
                    {7, 8, 9, 255}}};
}

// The parameter is a libtiff compression code, used when building the sample.
class TiffRoundTrip : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(TiffRoundTrip, OpaqueImageKeepsEveryPixelTopRowFirst) {
    if (!TIFFIsCODECConfigured(GetParam())) {
        GTEST_SKIP() << "codec not built into libtiff";
    }
    const Picture sample = opaqueSample();
    const auto png = PngConversion::fromTiff(tiffOf(sample, GetParam()));
    ASSERT_TRUE(png.has_value());
    const auto decoded = decodedPng(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, sample.width);
    EXPECT_EQ(decoded->height, sample.height);
    EXPECT_FALSE(decoded->hasAlpha);
    // Pixels are compared in order, top row first, so a bottom-up or mirrored raster fails here.
    EXPECT_EQ(decoded->pixels, sample.pixels);
}

TEST_P(TiffRoundTrip, AlphaIsKeptStraight) {
    if (!TIFFIsCODECConfigured(GetParam())) {
        GTEST_SKIP() << "codec not built into libtiff";
    }
    const Picture sample = translucentSample();
    const auto png = PngConversion::fromTiff(tiffOf(sample, GetParam()));
    ASSERT_TRUE(png.has_value());
    const auto decoded = decodedPng(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->hasAlpha);
    ASSERT_EQ(decoded->pixels.size(), sample.pixels.size());
    for (std::size_t i = 0; i < sample.pixels.size(); ++i) {
        const Pixel want = sample.pixels[i];
        const Pixel got = decoded->pixels[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.a, want.a);
        // Opaque pixels survive premultiplying unchanged and must match exactly. At alpha 0 the
        // colour is multiplied away and cannot be recovered, so only alpha is checked for those
        // pixels.
        if (want.a == 255) {
            EXPECT_EQ(got, want);
        } else if (want.a > 0) {
            // Premultiplying inside libtiff rounds; undoing it may be off by a step or two
            // at low alpha, never by a whole shade.
            const int tolerance = 255 / want.a + 1;
            // The tolerance grows as alpha shrinks: alpha 128 gives 255/128+1 = 2, and alpha 64
            // gives 255/64+1 = 4.
            EXPECT_NEAR(got.r, want.r, tolerance);
            EXPECT_NEAR(got.g, want.g, tolerance);
            EXPECT_NEAR(got.b, want.b, tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compressions, TiffRoundTrip,
                         ::testing::Values(COMPRESSION_NONE, COMPRESSION_LZW,
                                           COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS));

// One malformed input: a label used for the test name and printout, and the bytes to convert.
struct BadTiff {
    const char* what;
    Bytes bytes;
};

// Lets gtest print the label instead of dumping the raw bytes when a case fails.
void PrintTo(const BadTiff& c, std::ostream* out) {
    *out << c.what;
}

Bytes truncatedSample() {
    // Half of a valid uncompressed TIFF: the start is intact but the later data is missing.
    Bytes whole = tiffOf(opaqueSample(), COMPRESSION_NONE);
    whole.resize(whole.size() / 2);
    return whole;
}

Bytes damagedStrips() {
    // Pixels start right after the 8-byte header; a valid directory then points at
    // LZW data that is noise.
    Bytes bytes = tiffOf(opaqueSample(), COMPRESSION_LZW);
    // Overwrites the twelve bytes after the header with 0xff, stopping early if the TIFF is
    // shorter.
    for (std::size_t i = 8; i < 8 + 12 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xff);
    }
    return bytes;
}

class TiffThatDoesNotDecode : public ::testing::TestWithParam<BadTiff> {};

TEST_P(TiffThatDoesNotDecode, GivesNothingAndPrintsNothing) {
    ::testing::internal::CaptureStderr();
    const auto png = PngConversion::fromTiff(GetParam().bytes);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(png.has_value());
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TiffThatDoesNotDecode,
    ::testing::Values(BadTiff{"empty", ""}, BadTiff{"text", "this is not a picture"},
                      BadTiff{"header only", Bytes("II*\0\x08\0\0\0", 8)},
                      BadTiff{"big endian header pointing nowhere", Bytes("MM\0*\x7f\0\0\0", 8)},
                      BadTiff{"png", Bytes("\x89PNG\r\n\x1a\n", 8)},
                      BadTiff{"truncated", truncatedSample()},
                      BadTiff{"noise in the pixel data", damagedStrips()},
                      // 65536 x 65537 wraps a 32-bit pixel count to 65536 and would need 17 GB.
                      BadTiff{"absurd size", testing::tiffClaiming(65536, 65537)}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the label becomes an underscore, giving names like header_only. The cast keeps isalnum
        // defined for bytes above 127.
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(TiffConversion, RefusesAnAbsurdSizeBeforeTakingTheMemory) {
    // 16385 x 16385 pixels would take a raster of just over 1 GiB.
    const Bytes claim = testing::tiffClaiming(16385, 16385);
    // The peak memory of a fresh child shows whether the raster was ever allocated.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // fromTiff runs in the forked child, so its peak memory is measured apart from the rest of the
    // test process.
    if (child == 0) {
        const bool converted = PngConversion::fromTiff(claim).has_value();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in kilobytes on Linux, so this value is in MiB. 512 MiB sits well under the
        // raster of about 1 GiB, so reaching it means the raster was allocated.
        const long peakMiB = usage.ru_maxrss / 1024;
        ::_exit(converted ? 1 : peakMiB >= 512 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: converted, 2: allocated the raster";
}

} // namespace
} // namespace pellix
