#pragma once

#include "PellixKit/base/TempFile.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace pellix::server {

// The stored bytes, one file per upload under DATA/blobs, named by the file's id. Uploads
// arrive in DATA/tmp first and move into place only once they are complete, so a blob is
// never half written.
class BlobStore {
  public:
    // Creates the directories and empties DATA/tmp, where a crash may have left pieces.
    explicit BlobStore(const std::filesystem::path& dataDir);

    // A new empty 0600 file in DATA/tmp, removed again unless commit() takes it.
    TempFile createTemp() const;
    // Moves a finished temporary file into place under `id`.
    void commit(TempFile& temp, std::string_view id) const;
    void remove(std::string_view id) const;
    std::filesystem::path path(std::string_view id) const;

    const std::filesystem::path& blobsDir() const { return blobs_; }
    const std::filesystem::path& tmpDir() const { return tmp_; }

  private:
    std::filesystem::path blobs_;
    std::filesystem::path tmp_;
};

} // namespace pellix::server
