/*
 * File operations on paths only. Each call appends to journal before any scripted failure is
 * checked, so failed attempts are journaled too. On success, trash removes the path from existing
 * and copy adds the destination.
 */
#include "tests/support/app/FakeMoveFiles.hpp"

namespace pellix::testing {

namespace {

// Returns the scripted message for path, or nullopt when none is set.
std::optional<std::string> failureAt(const std::map<std::filesystem::path, std::string>& failures,
                                     const std::filesystem::path& path) {
    const auto it = failures.find(path);
    if (it == failures.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

bool FakeMoveFiles::exists(const std::filesystem::path& path) const {
    // Only paths the test put in existing, or that a copy added, count as present.
    return existing.count(path) != 0;
}

std::optional<std::string> FakeMoveFiles::trash(const std::filesystem::path& path) {
    journal.push_back("trash " + path.string());
    if (auto failure = failureAt(trashFailures, path)) {
        return failure;
    }
    existing.erase(path);
    return std::nullopt;
}

std::optional<std::string> FakeMoveFiles::copy(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
    journal.push_back("copy " + from.string() + " -> " + to.string());
    // Failures are looked up by destination. A failed copy leaves existing unchanged.
    if (auto failure = failureAt(copyFailures, to)) {
        return failure;
    }
    existing.insert(to);
    return std::nullopt;
}

// Marks are only journaled, and existing does not change.
void FakeMoveFiles::removeDownloadMarks(const std::filesystem::path& path) {
    journal.push_back("marks " + path.string());
}

} // namespace pellix::testing
