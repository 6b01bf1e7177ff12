#pragma once

#include "PellixDava/model/Log.hpp"
#include "PellixDava/platform/desktop/FileManagerEntries.hpp"

#include <vector>

// The desktop's entries for the copy of the application that runs, kept in the user's home
// when no package installed it (an AppImage, a portable folder, a build directory).
namespace pellix::app::UserEntries {

// The entries, filled from the templates built into the program.
std::vector<EntryFile> files();

// Refreshes the entries under $XDG_DATA_HOME for this copy (see FileManagerEntries) and,
// when the applications folder changed, starts update-desktop-database on it without waiting
// for it. Failures are logged and otherwise ignored: the application works without entries.
void refresh(Log& log);

} // namespace pellix::app::UserEntries
