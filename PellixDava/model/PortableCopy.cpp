/*
 * Finds a portable copy from $APPIMAGE or from the running executable's folder, and names the
 * program that starts a copy found that way.
 */
#include "PellixDava/model/PortableCopy.hpp"

#include <cstdlib>
#include <system_error>

namespace pellix::app::PortableCopy {

namespace fs = std::filesystem;

std::optional<fs::path> location(const std::optional<std::string>& appImage,
                                 const fs::path& executable) {
    std::error_code error;
    // An $APPIMAGE value that is unset, empty, not a regular file or not resolvable falls through
    // to the executable's folder.
    if (appImage && !appImage->empty() && fs::is_regular_file(*appImage, error)) {
        auto image = fs::canonical(*appImage, error);
        if (!error) {
            return image;
        }
    }
    if (executable.empty()) {
        return std::nullopt;
    }
    const auto folder = fs::canonical(executable, error).parent_path();
    if (error || !fs::exists(folder / "qt.conf", error)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<fs::path> current() {
    const char* image = std::getenv("APPIMAGE");
    std::error_code error;
    // When the link cannot be read an empty path is passed, which location() treats as not
    // portable.
    const auto self = fs::read_symlink("/proc/self/exe", error);
    return location(image ? std::optional<std::string>(image) : std::nullopt,
                    error ? fs::path{} : self);
}

fs::path executable(const fs::path& location) {
    std::error_code error;
    return fs::is_directory(location, error) ? location / "PellixDava" : location;
}

} // namespace pellix::app::PortableCopy
