#pragma once

#include <filesystem>

namespace pellix::app {

// The copy of the program that runs: what the desktop's entries start, and whether a package
// put it in place. An AppImage is the image file (not the mount it runs from); anything else
// is the resolved executable. A copy is installed when that executable lies under /usr, or
// in the bin folder of a prefix whose share/applications holds the application's desktop
// file; a portable folder or a build directory is not.
struct ProgramCopy {
    std::filesystem::path program;
    bool installed = false;

    bool operator==(const ProgramCopy&) const = default;

    // `appImage` is $APPIMAGE (empty when unset); `executable` the resolved /proc/self/exe.
    static ProgramCopy of(const std::filesystem::path& appImage,
                          const std::filesystem::path& executable);
    static ProgramCopy current();
};

} // namespace pellix::app
