#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <filesystem>
#include <optional>

namespace pellix::WholeFile {

// Every byte of the file, or nothing when it cannot be opened or read to the end (missing,
// no permission) or is no regular file (a directory, FIFO or device in its place, also at
// the end of a symbolic link).
std::optional<Bytes> read(const std::filesystem::path& path);

} // namespace pellix::WholeFile
