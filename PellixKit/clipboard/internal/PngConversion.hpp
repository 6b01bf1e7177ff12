#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <optional>

namespace pellix::PngConversion {

// Decodes TIFF bytes (libtiff, from memory) and encodes the image as PNG (libpng, defaults).
// Nothing when the bytes are no TIFF image or encoding fails.
std::optional<Bytes> fromTiff(const Bytes& tiff);

} // namespace pellix::PngConversion
