#pragma once

#include "PellixDava/model/MoveFiles.hpp"

namespace pellix::app {

// Moving a copy of the application on this machine: the freedesktop trash through Qt, copies
// through the standard library, and the download marks as extended attributes.
class LinuxMoveFiles final : public MoveFiles {
  public:
    bool exists(const std::filesystem::path& path) const override;
    std::optional<std::string> trash(const std::filesystem::path& path) override;
    std::optional<std::string> copy(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
    // The attributes browsers set on downloads (user.xdg.origin.url, user.xdg.referrer.url),
    // from `path` and everything below it, symbolic links themselves rather than their
    // targets; a file system without them, or a file without them, is fine.
    void removeDownloadMarks(const std::filesystem::path& path) override;
};

} // namespace pellix::app
