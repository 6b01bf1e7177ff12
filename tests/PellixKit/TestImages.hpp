#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellix::testing {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel&) const = default;
};

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<Pixel> pixels; // rows top first
};

// A TIFF file's bytes, written by libtiff: RGB, or RGBA with unassociated alpha.
Bytes tiffOf(const Picture& picture, std::uint16_t compression);

// A TIFF whose header claims `width` x `height` pixels but that holds one byte of pixels.
Bytes tiffClaiming(std::uint32_t width, std::uint32_t height);

// PNG bytes decoded by libpng into 8-bit RGBA, or nothing when they are no PNG.
std::optional<Picture> decodedPng(const Bytes& png);

} // namespace pellix::testing
