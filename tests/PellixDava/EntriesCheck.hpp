#pragma once

#include <filesystem>
#include <string>

namespace pellix::testing {

// Checks the desktop's entries for the tray application under a share folder (an install's
// share/ or a home's data folder): each file there with the mode its reader wants, every
// Exec starting `program` with the right options, and the names people see.
void expectEntriesStart(const std::filesystem::path& share, const std::string& program);

// Runs desktop-file-validate on `file` when it is installed; true when it finds nothing.
bool validDesktopFile(const std::filesystem::path& file);

} // namespace pellix::testing
