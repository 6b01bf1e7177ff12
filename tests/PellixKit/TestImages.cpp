/*
 * Builds TIFF fixtures with libtiff and decodes PNG output with libpng for the tests. Each TIFF
 * helper writes into a file in a fresh temporary directory, closes the libtiff handle at the end
 * of an inner block so the file is complete, and only then reads its bytes back; the directory is
 * removed when the function returns. decodedPng reads PNG bytes from memory into a Picture of RGBA
 * pixels.
 */
#include "tests/PellixKit/TestImages.hpp"

#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <png.h>
#include <tiffio.h>

#include <memory>
#include <stdexcept>

namespace pellix::testing {

namespace {

struct TiffCloser {
    // Lets unique_ptr call TIFFClose, so the file is closed even when an exception leaves a write
    // half done.
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle created(const std::filesystem::path& path) {
    TiffHandle tiff(TIFFOpen(path.c_str(), "w"));
    if (!tiff) {
        // Throws instead of returning null, so callers never set fields on a null handle.
        throw std::runtime_error("TIFFOpen failed");
    }
    return tiff;
}

} // namespace

Bytes tiffOf(const Picture& picture, std::uint16_t compression) {
    const TempDir dir;
    const auto path = dir / "picture.tiff";
    {
        const TiffHandle tiff = created(path);
        // Three samples per pixel for RGB, four when alpha is written; a 2-pixel-wide picture with
        // alpha needs an 8-byte row.
        const std::uint16_t samples = picture.hasAlpha ? 4 : 3;
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, picture.width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, picture.height);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, compression);
        // One row per strip fits writing the picture scanline by scanline.
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 1);
        if (picture.hasAlpha) {
            // Unassociated alpha marks the color samples as stored unpremultiplied, exactly as
            // given in the pixels.
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<unsigned char> row(std::size_t{picture.width} * samples);
        for (std::uint32_t y = 0; y < picture.height; ++y) {
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                // Pixels are row-major with the top row first, so pixel (x, y) sits at y times
                // width plus x.
                const Pixel& p = picture.pixels[std::size_t{y} * picture.width + x];
                unsigned char* at = row.data() + std::size_t{x} * samples;
                at[0] = p.r;
                at[1] = p.g;
                at[2] = p.b;
                if (picture.hasAlpha) {
                    at[3] = p.a;
                }
            }
            if (TIFFWriteScanline(tiff.get(), row.data(), y, 0) != 1) {
                throw std::runtime_error("TIFFWriteScanline failed");
            }
        }
    }
    // The handle was closed when the block ended, so the file on disk is complete.
    return contentsOf(path);
}

// The single strip is declared to hold all the rows, but only one byte of data is written into it.
Bytes tiffClaiming(std::uint32_t width, std::uint32_t height) {
    const TempDir dir;
    const auto path = dir / "claim.tiff";
    {
        const TiffHandle tiff = created(path);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, height);
        unsigned char pixelData[1] = {0};
        // TIFFWriteRawStrip returns the number of bytes written, so anything but 1 is a failure.
        if (TIFFWriteRawStrip(tiff.get(), 0, pixelData, 1) != 1) {
            throw std::runtime_error("TIFFWriteRawStrip failed");
        }
    }
    return contentsOf(path);
}

std::optional<Picture> decodedPng(const Bytes& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return std::nullopt;
    }
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    // Whether the PNG itself has alpha is recorded before the format is overwritten.
    picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for RGBA makes libpng convert to four bytes per pixel, matching Pixel's four 8-bit
    // fields in order.
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(std::size_t{image.width} * image.height);
    // A row stride of 0 lets libpng work it out from the width and format.
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

} // namespace pellix::testing
