/*
 * Keeps uploaded files under dataDir. A body is written to a temporary file in tmp, then commit
 * renames it into blobs under its id and releases the TempFile so that the file is not removed
 * with it. The constructor creates both directories and empties tmp of anything already in it.
 */
#include "pellix-server/BlobStore.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace pellix::server {

namespace fs = std::filesystem;

BlobStore::BlobStore(const fs::path& dataDir) : blobs_(dataDir / "blobs"), tmp_(dataDir / "tmp") {
    fs::create_directories(blobs_);
    fs::create_directories(tmp_);
    for (const auto& entry : fs::directory_iterator(tmp_)) {
        fs::remove_all(entry.path());
    }
}

TempFile BlobStore::createTemp() const {
    std::string pattern = (tmp_ / "upload-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place and creates the file exclusively. Only the name is
    // kept, so the descriptor is closed at once.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not create " + pattern);
    }
    ::close(fd);
    return TempFile(pattern);
}

void BlobStore::commit(TempFile& temp, std::string_view id) const {
    fs::rename(temp.path(), path(id));
    temp.release();
}

void BlobStore::remove(std::string_view id) const {
    // A blob that is already gone is not an error: the failure lands in ignored and remove returns
    // quietly.
    std::error_code ignored;
    fs::remove(path(id), ignored);
}

fs::path BlobStore::path(std::string_view id) const {
    return blobs_ / std::string(id);
}

} // namespace pellix::server
