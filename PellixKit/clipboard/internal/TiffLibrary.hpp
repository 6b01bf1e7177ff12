#pragma once

#include <tiffio.h>

namespace pellix {

// libtiff, loaded the first time a TIFF is decoded rather than at every start: with its
// codecs it is a dozen libraries that almost no run needs.
struct TiffLibrary {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) openOptionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
    decltype(&TIFFClientOpenExt) clientOpen = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFReadRGBAImageOriented) readRgbaImageOriented = nullptr;

    // The loaded library, or nullptr when it cannot be found or lacks a function.
    static const TiffLibrary* get();
};

} // namespace pellix
