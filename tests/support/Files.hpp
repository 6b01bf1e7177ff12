#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::testing {

// Small file helpers for tests.

// The permission bits of `path` (as 0600), from stat; throws when it cannot be stat'ed.
mode_t fileMode(const std::filesystem::path& path);

// The names of the entries directly inside `directory`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

// The whole contents of a file; empty when it cannot be read.
std::string contentsOf(const std::filesystem::path& path);

// Creates the parent directories and writes `bytes` as the whole file.
void writeRaw(const std::filesystem::path& path, const std::string& bytes);

// A shell script at `path` that its owner may run, standing in for a program.
void writeProgram(const std::filesystem::path& path, const std::string& script);

} // namespace pellix::testing
