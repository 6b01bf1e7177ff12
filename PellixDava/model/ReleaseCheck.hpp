#pragma once

#include "PellixDava/model/UpdateFeed.hpp"

#include <filesystem>
#include <string_view>

// Whether a downloaded release is the one the feed describes and was signed by the makers.
namespace pellix::app::ReleaseCheck {

// Checks the file's size, then its SHA-256, then its Ed25519 signature against
// `publicKey` (32 bytes, base64). Throws UpdateError with the first thing that is wrong.
void verify(const std::filesystem::path& file, const UpdateFeed& feed, std::string_view publicKey);

} // namespace pellix::app::ReleaseCheck
