/*
 * Converts a TIFF image held in memory to PNG bytes in memory. decoded opens the bytes through
 * libtiff's client callbacks over a MemorySource and reads the whole raster, top row first, into a
 * Bitmap. repack then turns libtiff's premultiplied 32-bit pixels into straight RGB or RGBA bytes
 * in place. encode feeds those rows to libpng, whose write callback appends to a MemorySink. Every
 * failure, from a missing TiffLibrary to a damaged strip or a failed allocation, ends in an empty
 * result rather than an exception or a printed message.
 */
#include "PellixKit/clipboard/internal/PngConversion.hpp"

#include "PellixKit/clipboard/internal/TiffLibrary.hpp"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pellix::PngConversion {

namespace {

// 2^28 pixels is a 1 GiB RGBA raster: far beyond any screenshot, and a header claiming
// more is far more likely damaged or hostile than real.
constexpr std::uint64_t maxPixels = std::uint64_t{1} << 28;

// ---- TIFF in ------------------------------------------------------------------------

struct MemorySource {
    // Refers to the caller's bytes, which must outlive the TIFF handle opened over them. offset
    // may lie past the end after a seek.
    const Bytes& bytes;
    toff_t offset = 0;
};

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t size) {
    auto& source = *static_cast<MemorySource*>(handle);
    const toff_t total = source.bytes.size();
    if (size <= 0 || source.offset >= total) {
        return 0;
    }
    // Copies at most what remains. With 100 bytes, offset 90 and size 32, 10 bytes are copied and
    // offset becomes 100.
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(size), total - source.offset);
    std::memcpy(buffer, source.bytes.data() + source.offset, count);
    source.offset += count;
    return static_cast<tmsize_t>(count);
}

// The handle is opened read-only, so any write fails with -1.
tmsize_t writeSource(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
    auto& source = *static_cast<MemorySource*>(handle);
    const toff_t failed = static_cast<toff_t>(-1);
    toff_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = source.offset;
        break;
    case SEEK_END:
        base = source.bytes.size();
        break;
    default:
        return failed;
    }
    // libtiff passes negative relative offsets as wrapped unsigned values.
    const auto target = static_cast<std::int64_t>(base) + static_cast<std::int64_t>(offset);
    // Seeking past the end is allowed and only makes later reads return 0. A target before the
    // start is refused: offset 10 with SEEK_CUR and a wrapped -4 gives 6, but a wrapped -20 fails.
    if (target < 0) {
        return failed;
    }
    source.offset = static_cast<toff_t>(target);
    return source.offset;
}

int closeSource(thandle_t) {
    return 0;
}

toff_t sizeOfSource(thandle_t handle) {
    return static_cast<MemorySource*>(handle)->bytes.size();
}

// Returning 0 declines a mapping, matching the "m" flag given when opening.
int mapSource(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapSource(thandle_t, void*, toff_t) {}

// Damaged clipboard contents are an expected case, not something to print about.
int quietTiff(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The deleters carry the library so that freeing and closing go through the same TiffLibrary that
// allocated.
struct OpenOptionsDeleter {
    const TiffLibrary* tiff;
    void operator()(TIFFOpenOptions* options) const { tiff->openOptionsFree(options); }
};
struct TiffDeleter {
    const TiffLibrary* tiff;
    void operator()(TIFF* handle) const { tiff->close(handle); }
};

struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Set to 3 or 4 by repack. Before repack, storage still holds one 32-bit word per pixel.
    int channels = 4;
    // Rows of straight (not premultiplied) RGB or RGBA bytes, top row first.
    std::vector<std::uint32_t> storage;

    const unsigned char* pixels() const {
        return reinterpret_cast<const unsigned char*>(storage.data());
    }
};

// libtiff hands back premultiplied alpha; PNG stores it straight. Repacks the raster in
// place as RGBA bytes, or as RGB bytes when every pixel is opaque.
void repack(Bitmap& bitmap) {
    const std::size_t count = bitmap.storage.size();
    bool opaque = true;
    // Stops at the first pixel with alpha below 255.
    for (std::size_t i = 0; i < count && opaque; ++i) {
        opaque = TIFFGetA(bitmap.storage[i]) == 255;
    }
    bitmap.channels = opaque ? 3 : 4;
    auto* out = reinterpret_cast<unsigned char*>(bitmap.storage.data());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = bitmap.storage[i];
        const unsigned alpha = TIFFGetA(pixel);
        unsigned channel[3] = {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel)};
        // Fully transparent pixels get zero colour, since nothing can be divided back out.
        if (alpha == 0) {
            channel[0] = channel[1] = channel[2] = 0;
        } else if (alpha < 255) {
            for (unsigned& c : channel) {
                // Undoes premultiplication with rounding: colour 64 at alpha 128 gives (64 * 255 +
                // 64) / 128 = 128. The clamp keeps a colour above alpha, possible only in damaged
                // data, within a byte.
                c = std::min(255u, (c * 255 + alpha / 2) / alpha);
            }
        }
        // Output position never passes the pixel being read, so packing in place is safe.
        unsigned char* at = out + i * static_cast<std::size_t>(bitmap.channels);
        at[0] = static_cast<unsigned char>(channel[0]);
        at[1] = static_cast<unsigned char>(channel[1]);
        at[2] = static_cast<unsigned char>(channel[2]);
        if (bitmap.channels == 4) {
            at[3] = static_cast<unsigned char>(alpha);
        }
    }
}

std::optional<Bitmap> decoded(const Bytes& tiff) {
    // Without a TiffLibrary no TIFF can be decoded, so a TIFF-only image yields nothing.
    const TiffLibrary* const library = TiffLibrary::get();
    if (library == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<TIFFOpenOptions, OpenOptionsDeleter> options(library->openOptionsAlloc(),
                                                                       OpenOptionsDeleter{library});
    if (!options) {
        return std::nullopt;
    }
    // Both handlers are installed on the open options before opening, so errors raised during
    // clientOpen are silenced too.
    library->setErrorHandler(options.get(), quietTiff, nullptr);
    library->setWarningHandler(options.get(), quietTiff, nullptr);

    MemorySource source{tiff};
    // "m": read through the callbacks rather than a mapping.
    const std::unique_ptr<TIFF, TiffDeleter> handle(
        library->clientOpen("clipboard", "rm", &source, readSource, writeSource, seekSource,
                            closeSource, sizeOfSource, mapSource, unmapSource, options.get()),
        TiffDeleter{library});
    if (!handle) {
        return std::nullopt;
    }
    Bitmap bitmap;
    if (library->getField(handle.get(), TIFFTAG_IMAGEWIDTH, &bitmap.width) != 1 ||
        library->getField(handle.get(), TIFFTAG_IMAGELENGTH, &bitmap.height) != 1) {
        return std::nullopt;
    }
    // The product is taken in 64 bits because 65536 by 65536 would already wrap a 32-bit value to
    // 0.
    const std::uint64_t pixels = std::uint64_t{bitmap.width} * bitmap.height;
    if (pixels == 0 || pixels > maxPixels) {
        return std::nullopt;
    }
    try {
        bitmap.storage.resize(pixels);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Stop at the first damaged strip: a partly decoded picture is not what was copied.
    if (library->readRgbaImageOriented(handle.get(), bitmap.width, bitmap.height,
                                       bitmap.storage.data(), ORIENTATION_TOPLEFT, 1) != 1) {
        return std::nullopt;
    }
    repack(bitmap);
    return bitmap;
}

// ---- PNG out ------------------------------------------------------------------------

struct MemorySink {
    Bytes bytes;
    // noexcept because it runs beneath libpng's C frames. A failed append is reported back as
    // false instead of throwing through them.
    bool append(const unsigned char* data, std::size_t size) noexcept {
        try {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        } catch (...) {
            return false;
        }
    }
};

void writeSink(png_structp png, png_bytep data, std::size_t size) {
    if (!static_cast<MemorySink*>(png_get_io_ptr(png))->append(data, size)) {
        // png_error ends in pngFailed, which jumps back to the setjmp in encode.
        png_error(png, "out of memory");
    }
}

void flushSink(png_structp) {}

[[noreturn]] void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngWriter() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
        if (png != nullptr) {
            info = png_create_info_struct(png);
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

// libpng reports errors by longjmp into this frame, so it holds nothing with a destructor.
bool encode(png_structp png, png_infop info, const Bitmap& bitmap) {
    // setjmp returns nonzero when pngFailed longjmps back here after any libpng error in the
    // writes below.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // 8 bits per channel, with RGBA only when repack found a pixel that is not opaque.
    png_set_IHDR(png, info, bitmap.width, bitmap.height, 8,
                 bitmap.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride =
        std::size_t{bitmap.width} * static_cast<std::size_t>(bitmap.channels);
    const unsigned char* row = bitmap.pixels();
    // Rows are written top to bottom, each stride bytes apart: a 3-pixel-wide RGB row is 9 bytes.
    for (std::uint32_t left = bitmap.height; left > 0; --left, row += stride) {
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

std::optional<Bytes> fromTiff(const Bytes& tiff) {
    const std::optional<Bitmap> bitmap = decoded(tiff);
    if (!bitmap) {
        return std::nullopt;
    }
    PngWriter writer;
    if (writer.png == nullptr || writer.info == nullptr) {
        return std::nullopt;
    }
    MemorySink sink;
    // The sink must be registered before encode so that every byte libpng produces goes into
    // sink.bytes.
    png_set_write_fn(writer.png, &sink, writeSink, flushSink);
    if (!encode(writer.png, writer.info, *bitmap)) {
        return std::nullopt;
    }
    return std::move(sink.bytes);
}

} // namespace pellix::PngConversion
