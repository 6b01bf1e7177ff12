#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::testing {

// The permission bits of `path` (as 0600), from stat; throws when it cannot be stat'ed.
mode_t fileMode(const std::filesystem::path& path);

// The names of the entries directly inside `directory`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

} // namespace pellix::testing
