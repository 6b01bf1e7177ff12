/*
 * Loads libtiff at run time with dlopen and fills a TiffLibrary with the eight functions the
 * decoder calls. get() runs the load once and keeps its result, whether a filled table or nullptr,
 * for the rest of the process.
 */
#include "PellixKit/clipboard/internal/TiffLibrary.hpp"

#include <dlfcn.h>

#ifndef PELLIX_LIBTIFF_SONAME
// A definition of this macro given at build time replaces this library name.
#define PELLIX_LIBTIFF_SONAME "libtiff.so.6"
#endif

namespace pellix {

namespace {

template <typename Function> bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

const TiffLibrary* load() {
    // Kept open for the life of the process: decoded images may come again.
    void* handle = ::dlopen(PELLIX_LIBTIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    static TiffLibrary library;
    // The && chain stops at the first name dlsym cannot find, so one missing function is enough to
    // make the result nullptr.
    const bool complete =
        resolve(handle, "TIFFOpenOptionsAlloc", library.openOptionsAlloc) &&
        resolve(handle, "TIFFOpenOptionsFree", library.openOptionsFree) &&
        resolve(handle, "TIFFOpenOptionsSetErrorHandlerExtR", library.setErrorHandler) &&
        resolve(handle, "TIFFOpenOptionsSetWarningHandlerExtR", library.setWarningHandler) &&
        resolve(handle, "TIFFClientOpenExt", library.clientOpen) &&
        resolve(handle, "TIFFClose", library.close) &&
        resolve(handle, "TIFFGetField", library.getField) &&
        resolve(handle, "TIFFReadRGBAImageOriented", library.readRgbaImageOriented);
    return complete ? &library : nullptr;
}

} // namespace

const TiffLibrary* TiffLibrary::get() {
    static const TiffLibrary* const library = load();
    return library;
}

} // namespace pellix
