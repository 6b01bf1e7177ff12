#pragma once

#include "PellixKit/base/FileDescriptor.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pellix {

// A regular file's bytes, as many as it held when it was opened, through a read-only mapping
// instead of a copy in memory. The file stays open so that its bytes can also be copied by the
// kernel. Move-only.
class MappedFile {
  public:
    // Nothing for anything but a regular file (a FIFO, socket, device or directory is never
    // opened for reading, so nothing can block or run on forever), and for a file that cannot
    // be opened or mapped.
    static std::optional<MappedFile> open(const std::filesystem::path& path);

    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::size_t size() const { return size_; }
    // The mapped bytes. Reading a page that another program has cut off the file since raises
    // SIGBUS: whatever only passes the bytes on uses copyTo, which cannot fault.
    std::string_view bytes() const;

    // Appends the bytes to `out` at its current offset: copied by the kernel where it can,
    // else written from the mapping without touching it here. Throws std::system_error when
    // the file no longer has the size it was opened with (a file that changed while it was
    // read is unreadable), and naming `outPath` when writing fails.
    void copyTo(int out, const std::filesystem::path& outPath) const;

  private:
    MappedFile(std::filesystem::path path, FileDescriptor file, const char* data, std::size_t size);
    void unmap();
    [[noreturn]] void changed() const;

    std::filesystem::path path_;
    FileDescriptor file_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace pellix
