#include "PellixKit/net/MultipartWriter.hpp"

#include "PellixKit/base/FileDescriptor.hpp"
#include "PellixKit/net/MediaTypes.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace pellix {

namespace {

constexpr std::string_view crlf = "\r\n";

// A random (version 4) UUID in its canonical upper-case form, 8-4-4-4-12 hex digits.
std::string randomUuid() {
    std::array<unsigned char, 16> bytes{};
    if (::getentropy(bytes.data(), bytes.size()) != 0) {
        throw std::system_error(errno, std::system_category(), "getentropy");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Quotes and backslashes would end or escape the quoted filename, line breaks the header.
std::string cleanedName(const std::string& name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (const char c : name) {
        if (c == '\\' || c == '"') {
            cleaned += '_';
        } else if (c != '\r' && c != '\n') {
            cleaned += c;
        }
    }
    return cleaned;
}

std::string partHead(std::string_view boundary, const Payload& payload) {
    std::string head;
    head.append("--").append(boundary).append(crlf);
    head.append("Content-Disposition: form-data; name=\"file\"; filename=\"");
    head.append(cleanedName(payload.name)).append("\"").append(crlf);
    head.append("Content-Type: ").append(MediaTypes::forName(payload.name));
    head.append(crlf).append(crlf);
    return head;
}

iovec piece(std::string_view bytes) {
    return iovec{const_cast<char*>(bytes.data()), bytes.size()};
}

// Writes every piece, in order, straight from where it lies.
void writeAll(int fd, std::vector<iovec> pieces, const std::filesystem::path& path) {
    std::size_t next = 0;
    while (next < pieces.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
        const ssize_t written = ::writev(fd, &pieces[next], count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::system_category(), path.string());
        }
        auto left = static_cast<std::size_t>(written);
        while (next < pieces.size() && left >= pieces[next].iov_len) {
            left -= pieces[next].iov_len;
            ++next;
        }
        if (left > 0) {
            pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
            pieces[next].iov_len -= left;
        }
    }
}

// The body as it is written: bytes in memory gather into one writev; a mapped file goes
// from file to file, after what came before it.
class Body {
  public:
    Body(int fd, const std::filesystem::path& path) : fd_(fd), path_(path) {}

    // `bytes` must stay where they are until the next flush.
    void add(std::string_view bytes) { pending_.push_back(piece(bytes)); }

    void addContents(const Contents& contents) {
        if (const MappedFile* file = contents.file()) {
            flush();
            file->copyTo(fd_, path_);
        } else {
            add(contents.bytes());
        }
    }

    void flush() {
        writeAll(fd_, std::move(pending_), path_);
        pending_.clear();
    }

  private:
    int fd_;
    const std::filesystem::path& path_;
    std::vector<iovec> pending_;
};

} // namespace

MultipartWriter::MultipartWriter() : boundary_("pellix-shot-" + randomUuid()) {}

MultipartWriter::MultipartWriter(std::string boundary) : boundary_(std::move(boundary)) {}

std::string MultipartWriter::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

TempFile MultipartWriter::write(const std::vector<Payload>& payloads) const {
    const std::filesystem::path path =
        TempFile::directory() / ("pellix-shot-" + randomUuid() + ".multipart");
    // Owned before it exists, so an interrupted run never misses it; a failure from here on
    // removes the partial copy again.
    TempFile owned(path);
    // One exclusive step, readable by the user alone: the body holds the user's files.
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        const int error = errno;
        // Whatever stands at that name is not ours to remove.
        owned.release();
        throw std::system_error(error, std::system_category(), path.string());
    }

    // Reserved up front: the body points into these strings until it is flushed.
    std::vector<std::string> heads;
    heads.reserve(payloads.size());
    Body body(file.get(), path);
    for (const auto& payload : payloads) {
        heads.push_back(partHead(boundary_, payload));
        body.add(heads.back());
        body.addContents(payload.data);
        body.add(crlf);
    }
    const std::string closing = "--" + boundary_ + "--" + std::string(crlf);
    body.add(closing);
    body.flush();
    if (file.close() != 0 && errno != EINTR) {
        throw std::system_error(errno, std::system_category(), path.string());
    }
    return owned;
}

} // namespace pellix
