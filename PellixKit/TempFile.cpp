/*
 * Owns a temporary file's path and deletes the file when the owner goes away; moves hand the path
 * over, and release() gives it up.
 */
#include "PellixKit/TempFile.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace pellix {

TempFile::~TempFile() {
    if (!path_.empty()) {
        std::error_code ignored;
        // The error code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove(path_, ignored);
    }
}

TempFile::TempFile(TempFile&& other) noexcept : path_(other.release()) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // The old path moves into a temporary owner, which deletes that file when this block ends.
        TempFile old(std::exchange(path_, {}));
        path_ = other.release();
    }
    return *this;
}

std::filesystem::path TempFile::release() {
    return std::exchange(path_, {});
}

std::filesystem::path TempFile::directory() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0') {
        return tmp;
    }
    return "/tmp";
}

} // namespace pellix
