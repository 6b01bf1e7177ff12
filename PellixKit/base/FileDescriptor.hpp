#pragma once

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

  private:
    int fd_ = -1;
};

} // namespace pellix
