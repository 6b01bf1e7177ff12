#pragma once

#include "PellixDava/model/ReleaseVersion.hpp"
#include "PellixDava/model/UpdateFeed.hpp"
#include "PellixKit/net/HttpSession.hpp"

#include <filesystem>
#include <string_view>

// Replaces a portable copy (a folder holding the program, or one AppImage file) with the
// release a feed describes. Everything happens beside the copy, in a temporary folder of the
// same directory, so that the swap is a rename; until the swap the copy is never touched.
namespace pellix::app::PortableInstall {

struct Installed {
    // The new copy's program: inside the folder, or the AppImage file itself.
    std::filesystem::path executable;
    // The old copy, moved aside; to go to the trash.
    std::filesystem::path previous;
    // The temporary folder, to remove once the old copy is gone.
    std::filesystem::path scratch;
};

// Downloads, verifies, unpacks and swaps, reporting the download's progress as it goes.
// Throws UpdateError with a sentence; the copy at `location` is then as it was and the
// temporary folder is gone.
Installed install(HttpSession& session, const UpdateFeed& feed, std::string_view publicKey,
                  const std::filesystem::path& location, const ReleaseVersion& running,
                  const Progress& onProgress);

// The sentence for a release that is not newer than this copy.
std::string notNewer(const UpdateFeed& feed);

} // namespace pellix::app::PortableInstall
