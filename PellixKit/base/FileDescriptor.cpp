#include "PellixKit/base/FileDescriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace pellix {

namespace {

// Sizes the buffer for `size` bytes. A large buffer is mapped fresh by the allocator, and
// filling it page by page costs more than reading the file: huge pages spare most of those
// page faults.
void makeRoom(Bytes& data, std::size_t size) {
    constexpr std::uintptr_t hugePage = 2u << 20;
    data.reserve(size);
    if (size >= 4 * hugePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(data.data());
        const std::uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t end = (start + size) & ~(hugePage - 1);
        if (end > begin) {
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }
    data.resize(size);
}

} // namespace

FileDescriptor::~FileDescriptor() {
    reset();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() {
    if (fd_ < 0) {
        return 0;
    }
    return ::close(std::exchange(fd_, -1));
}

void FileDescriptor::reset() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

// Reads straight into one buffer. One spare byte lets the final zero-length read land
// without growing; files that grew, or that report a size of 0 as /proc files and pipes do,
// grow the buffer geometrically.
std::optional<Bytes> FileDescriptor::readAll(std::size_t expected,
                                             const std::function<bool()>& ready) const {
    constexpr std::size_t minimumChunk = 64 * 1024;
    Bytes data;
    makeRoom(data, expected > 0 ? expected + 1 : minimumChunk);
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            data.resize(data.size() + std::max(data.size(), minimumChunk));
        }
        if (ready && !ready()) {
            return std::nullopt;
        }
        const ssize_t got = ::read(fd_, data.data() + used, data.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    data.resize(used);
    return data;
}

} // namespace pellix
