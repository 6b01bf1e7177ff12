#pragma once

#include "PellixDava/platform/desktop/ProgramCopy.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::app {

// One file a desktop reads to reach the application: its template (with @PROGRAM@ for the
// program as an Exec key wants it, @PROGRAM_SH@ as a shell wants it and @ICON@ for its icon)
// and where it goes under the data folder.
struct EntryFile {
    std::filesystem::path relative;
    std::string text;
    bool executable = false;

    bool operator==(const EntryFile&) const = default;
};

// The per-user copies of the desktop's entries for a copy of the program that no package
// installed, under one data folder ($XDG_DATA_HOME). Each file written carries a mark naming
// the program it starts, so that only files this class wrote are ever replaced or removed:
// a file of the same name without the mark is the user's own and stays as it is.
class FileManagerEntries {
  public:
    struct Changes {
        std::vector<std::filesystem::path> written;
        std::vector<std::filesystem::path> removed;
        // What could not be written or removed, one sentence each.
        std::vector<std::string> failures;

        bool operator==(const Changes&) const = default;
    };

    FileManagerEntries(std::filesystem::path dataHome, std::vector<EntryFile> files);

    // Removes the files written for a program that no longer exists; then, unless `copy` is
    // installed, writes each file that is missing, differs or was written for another copy.
    Changes refresh(const ProgramCopy& copy) const;

    // A file's contents for `program`: its template filled in and marked.
    static std::string contents(const EntryFile& file, const std::filesystem::path& program);
    // The program a marked file was written for; nothing for a file without the mark.
    static std::optional<std::filesystem::path> writtenFor(std::string_view text);

  private:
    void removeStale(Changes& changes) const;
    void write(const std::filesystem::path& program, Changes& changes) const;

    std::filesystem::path dataHome_;
    std::vector<EntryFile> files_;
};

} // namespace pellix::app
