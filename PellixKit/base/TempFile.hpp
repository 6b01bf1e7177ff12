#pragma once

#include <filesystem>
#include <vector>

namespace pellix {

// Owns a file path and removes the file when it goes out of scope; removal errors are
// ignored. Movable, not copyable.
class TempFile {
  public:
    TempFile() = default;
    explicit TempFile(std::filesystem::path path);
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Stop owning the file: it stays on disk.
    std::filesystem::path release();

    // The user's temporary directory: $TMPDIR when set and not empty, else /tmp.
    static std::filesystem::path directory();

    // The files the TempFiles of this process own right now, so that a program ending on a
    // signal can remove them first.
    static std::vector<std::filesystem::path> owned();

  private:
    std::filesystem::path path_;
};

} // namespace pellix
