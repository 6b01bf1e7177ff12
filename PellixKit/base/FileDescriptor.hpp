#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace pellix {

// Owns one POSIX file descriptor and closes it when it goes out of scope. Movable.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and gives close(2)'s result, so that a late write error is seen.
    int close();
    // Closes now, ignoring the outcome.
    void reset();

    // Every byte from here to end of file, reads that a signal interrupted tried again;
    // nothing when a read fails. `expected`, a size the caller knows of (0: none), sizes the
    // buffer up front; it grows for more. `ready`, when given, is asked before each read and
    // ends the reading with nothing when it says no: a pipe read with a deadline.
    std::optional<Bytes> readAll(std::size_t expected = 0,
                                 const std::function<bool()>& ready = {}) const;

  private:
    int fd_ = -1;
};

} // namespace pellix
