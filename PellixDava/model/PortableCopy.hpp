#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where a portable copy of the application is: the folder holding the executable, its Qt
// libraries and qt.conf, or the AppImage file it runs from. A copy installed by the package
// manager or run from the build tree is not portable: it neither moves nor updates itself.
namespace pellix::app::PortableCopy {

// The location for the value of $APPIMAGE (nothing when unset) and the running executable:
// the image when the value names an existing file, else the executable's directory when it
// holds qt.conf; symbolic links resolved. Nothing for a copy that is not portable.
std::optional<std::filesystem::path> location(const std::optional<std::string>& appImage,
                                              const std::filesystem::path& executable);

// location() of this process: $APPIMAGE and /proc/self/exe.
std::optional<std::filesystem::path> current();

// The program that starts the copy at `location`: the executable inside a folder, or the
// image file itself.
std::filesystem::path executable(const std::filesystem::path& location);

} // namespace pellix::app::PortableCopy
