#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace pellix::AtomicFile {

// Replaces `path` with `contents` so that a reader sees the old file or the whole new one:
// a temporary file in the same directory created with `mode` and O_EXCL, written, fsync'ed,
// renamed over `path`, then the directory fsync'ed. Throws std::system_error; on failure the
// old file stays as it was and no temporary file is left.
void write(const std::filesystem::path& path, std::string_view contents, mode_t mode);

} // namespace pellix::AtomicFile
