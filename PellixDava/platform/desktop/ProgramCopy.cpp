/*
 * Works out which file the desktop entries should start, and whether a package put it in place,
 * from $APPIMAGE and the resolved /proc/self/exe.
 */
#include "PellixDava/platform/desktop/ProgramCopy.hpp"

#include "PellixDava/model/Identity.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace pellix::app {

namespace {

// Checks the first two path components: /usr/bin/x gives "/" and then "usr"; a relative or empty
// path fails.
bool underUsr(const std::filesystem::path& path) {
    auto part = path.begin();
    return part != path.end() && *part == "/" && ++part != path.end() && *part == "usr";
}

} // namespace

ProgramCopy ProgramCopy::of(const std::filesystem::path& appImage,
                            const std::filesystem::path& executable) {
    std::error_code error;
    // An $APPIMAGE that does not name an existing regular file is ignored, and the executable
    // decides.
    if (!appImage.empty() && std::filesystem::is_regular_file(appImage, error)) {
        return {appImage, false};
    }
    if (underUsr(executable)) {
        return {executable, true};
    }
    const auto bin = executable.parent_path();
    const auto desktopFile =
        bin.parent_path() / "share/applications" / (std::string(bundleIdentifier) + ".desktop");
    // For /opt/p/bin/app, bin is /opt/p/bin and the test looks for
    // /opt/p/share/applications/<bundleIdentifier>.desktop.
    const bool inPrefix =
        bin.filename() == "bin" && std::filesystem::is_regular_file(desktopFile, error);
    return {executable, inPrefix};
}

ProgramCopy ProgramCopy::current() {
    const char* image = std::getenv("APPIMAGE");
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When read_symlink fails the executable is empty; its parent's name is not "bin", so the copy
    // is not installed, and refresh then writes nothing for the empty program.
    return of(image == nullptr ? std::filesystem::path{} : std::filesystem::path(image),
              error ? std::filesystem::path{} : executable);
}

} // namespace pellix::app
