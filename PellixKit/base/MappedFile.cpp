#include "PellixKit/base/MappedFile.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pellix {

namespace {

// How much is written from the mapping at once when the kernel cannot copy; the pages are
// let go after each piece, so memory stays bounded whatever the file's size.
constexpr std::size_t writtenAtOnce = 8u << 20;

// copy_file_range(2) cannot copy between these two files; a plain write can.
bool copiesOnlyByWriting(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

bool isRegular(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_size >= 0;
}

} // namespace

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path) {
    // Looked at before it is opened: opening a FIFO for reading waits for a writer.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !isRegular(before)) {
        return std::nullopt;
    }
    // Non-blocking all the same, in case something else took the name since.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !isRegular(status)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const char* data = nullptr;
    // An empty file has nothing to map.
    if (size > 0) {
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapped == MAP_FAILED) {
            return std::nullopt;
        }
        data = static_cast<const char*>(mapped);
    }
    return MappedFile(path, std::move(file), data, size);
}

MappedFile::MappedFile(std::filesystem::path path, FileDescriptor file, const char* data,
                       std::size_t size)
    : path_(std::move(path)), file_(std::move(file)), data_(data), size_(size) {}

MappedFile::~MappedFile() {
    unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedFile::unmap() {
    if (data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
    }
}

std::string_view MappedFile::bytes() const {
    return {data_, size_};
}

void MappedFile::changed() const {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            path_.string() + " changed size while it was being read");
}

void MappedFile::copyTo(int out, const std::filesystem::path& outPath) const {
    off_t offset = 0;
    const auto end = static_cast<off_t>(size_);
    bool inKernel = true;
    while (offset < end) {
        const auto left = static_cast<std::size_t>(end - offset);
        ssize_t done = 0;
        if (inKernel) {
            // The bytes go from file to file in the kernel, never through this process.
            done = ::copy_file_range(file_.get(), &offset, out, nullptr, left, 0);
            // Some file systems copy nothing rather than fail; writing tells a short file.
            if (done == 0 || (done < 0 && copiesOnlyByWriting(errno))) {
                inKernel = false;
                continue;
            }
        } else {
            // The kernel reads the mapping for write(2): a page cut off the file makes the
            // write fail with EFAULT instead of raising SIGBUS here.
            const std::size_t piece = std::min(left, writtenAtOnce);
            done = ::write(out, data_ + offset, piece);
            if (done > 0) {
                const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
                const off_t from = offset - offset % page;
                const off_t to = offset + done - (offset + done) % page;
                if (to > from) {
                    ::madvise(const_cast<char*>(data_) + from, static_cast<std::size_t>(to - from),
                              MADV_DONTNEED);
                }
                offset += done;
            }
        }
        if (done < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            if (error == EFAULT) {
                changed();
            }
            throw std::system_error(error, std::system_category(), outPath.string());
        }
        if (done == 0) {
            changed();
        }
    }
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) {
        throw std::system_error(errno, std::system_category(), path_.string());
    }
    if (status.st_size != end) {
        changed();
    }
}

} // namespace pellix
