/*
 * File helpers for tests, built on std::filesystem, fstreams and stat. writeProgram adds a shell
 * header and owner-only permissions on top of writeRaw.
 */
#include "tests/support/Files.hpp"

#include <fstream>
#include <sstream>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace pellix::testing {

mode_t fileMode(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), "stat " + path.string());
    }
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
    // a regular file made with 0600 reads back as 0600.
    return info.st_mode & 07777;
}

std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator yields entries in no set order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeRaw(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeProgram(const std::filesystem::path& path, const std::string& script) {
    writeRaw(path, "#!/bin/sh\n" + script);
    // owner_all replaces every permission bit, giving 0700: the owner alone may read, write and
    // run the script.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace pellix::testing
