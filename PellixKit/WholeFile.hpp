#pragma once

#include "PellixKit/Bytes.hpp"

#include <filesystem>
#include <optional>

namespace pellix::WholeFile {

// Every byte of the file, or nothing when it cannot be opened or read to the end (missing,
// no permission, a directory in its place).
std::optional<Bytes> read(const std::filesystem::path& path);

} // namespace pellix::WholeFile
