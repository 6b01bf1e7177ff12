#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace pellix::server {

// An open file's bytes to send instead of a body in memory; the descriptor closes with it.
struct FileSlice {
    FileSlice(int descriptor, std::int64_t from, std::int64_t count)
        : fd(descriptor), offset(from), length(count) {}
    ~FileSlice() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileSlice(const FileSlice&) = delete;
    FileSlice& operator=(const FileSlice&) = delete;

    const int fd;
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// One answer: status, headers, and a body in memory or from a file.
struct HttpAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Shared so that an answer can be copied.
    std::shared_ptr<FileSlice> file;

    void setHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    void setBody(std::string content, std::string type) {
        body = std::move(content);
        setHeader("Content-Type", std::move(type));
    }
    std::int64_t bodySize() const {
        return file ? file->length : static_cast<std::int64_t>(body.size());
    }
};

} // namespace pellix::server
