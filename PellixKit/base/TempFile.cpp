/*
 * Ties each owned temporary path to a process-wide registry guarded by a mutex. Construction adds
 * the path, and destruction, move-assignment and release take it out. owned() hands out a copy of
 * the list. Removal goes through discard, which deletes the file, ignoring errors, and then drops
 * the path from the registry.
 */
#include "PellixKit/base/TempFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

namespace pellix {

namespace {

// Every path a TempFile owns, kept for owned().
struct Registry {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;

    static Registry& instance() {
        // A function-local static is built on first use, so a TempFile made during static
        // initialisation still finds it.
        static Registry registry;
        return registry;
    }

    void add(const std::filesystem::path& path) {
        if (!path.empty()) {
            const std::lock_guard lock(mutex);
            paths.push_back(path);
        }
    }

    void drop(const std::filesystem::path& path) {
        if (!path.empty()) {
            const std::lock_guard lock(mutex);
            const auto found = std::find(paths.begin(), paths.end(), path);
            if (found != paths.end()) {
                paths.erase(found);
            }
        }
    }
};

void discard(const std::filesystem::path& path) {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        Registry::instance().drop(path);
    }
}

} // namespace

TempFile::TempFile(std::filesystem::path path) : path_(std::move(path)) {
    Registry::instance().add(path_);
}

TempFile::~TempFile() {
    discard(path_);
}

// The registry holds paths, not objects, so moving the path leaves its entry valid for the new
// owner.
TempFile::TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // The old path is discarded and the other's path is taken. The other is left empty, which
        // add, drop and discard all ignore.
        discard(std::exchange(path_, std::exchange(other.path_, {})));
    }
    return *this;
}

std::filesystem::path TempFile::release() {
    Registry::instance().drop(path_);
    return std::exchange(path_, {});
}

std::vector<std::filesystem::path> TempFile::owned() {
    auto& registry = Registry::instance();
    const std::lock_guard lock(registry.mutex);
    return registry.paths;
}

std::filesystem::path TempFile::directory() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0') {
        return tmp;
    }
    return "/tmp";
}

} // namespace pellix
