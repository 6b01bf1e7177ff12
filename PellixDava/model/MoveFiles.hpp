#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellix::app {

// The file operations of moving a copy of the application. A failure comes back as a
// sentence for the user, naming what failed and why.
class MoveFiles {
  public:
    virtual ~MoveFiles() = default;
    // Whether anything is at `path`, a dangling symbolic link included.
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // Moves `path` to the user's trash.
    virtual std::optional<std::string> trash(const std::filesystem::path& path) = 0;
    // Copies the file or folder `from` to `to` (which must not exist), keeping modes and
    // symbolic links; creates `to`'s folder when missing. Nothing is left at `to` on failure.
    virtual std::optional<std::string> copy(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
    // Removes the marks a browser leaves on what it downloaded from `path` and everything
    // inside it; what cannot be removed stays.
    virtual void removeDownloadMarks(const std::filesystem::path& path) = 0;
};

} // namespace pellix::app
