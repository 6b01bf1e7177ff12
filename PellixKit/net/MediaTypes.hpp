#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::MediaTypes {

// The MIME type registered for a file name's extension, from the freedesktop shared-mime-info
// database ($XDG_DATA_HOME and $XDG_DATA_DIRS, mime/globs2, read once per process), else a
// small built-in table of common types, else "application/octet-stream".
std::string forName(std::string_view fileName);

// The same lookup over an explicit list of globs2 files, for tests; nothing is cached.
std::string forName(std::string_view fileName,
                    const std::vector<std::filesystem::path>& globs2Files);

} // namespace pellix::MediaTypes
