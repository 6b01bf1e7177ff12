#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/base/MappedFile.hpp"

#include <cstddef>
#include <memory>
#include <string_view>

namespace pellix {

// The bytes of one payload: held in memory (a copied image), or the read-only mapping of the
// file they come from, shared by every copy of the payload. Equal when the bytes are.
class Contents {
  public:
    Contents() = default;
    // In memory, so that a payload reads as a name and its bytes: Payload{"a.txt", "abc"}.
    Contents(Bytes bytes) : memory_(std::move(bytes)) {} // NOLINT(google-explicit-constructor)
    Contents(const char* text) : memory_(text) {}        // NOLINT(google-explicit-constructor)
    explicit Contents(std::shared_ptr<const MappedFile> file) : file_(std::move(file)) {}

    std::size_t size() const { return file_ ? file_->size() : memory_.size(); }
    bool empty() const { return size() == 0; }
    // Every byte. For a mapped file see MappedFile::bytes: writers go through file().
    std::string_view bytes() const { return file_ ? file_->bytes() : std::string_view(memory_); }
    // The file the bytes are mapped from; nullptr when they are held in memory.
    const MappedFile* file() const { return file_.get(); }

    bool operator==(const Contents& other) const { return bytes() == other.bytes(); }

  private:
    Bytes memory_;
    std::shared_ptr<const MappedFile> file_;
};

} // namespace pellix
