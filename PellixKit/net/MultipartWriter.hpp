#pragma once

#include "PellixKit/base/TempFile.hpp"
#include "PellixKit/clipboard/Payload.hpp"

#include <string>
#include <vector>

namespace pellix {

// Writes a multipart/form-data body: one part named "file" for each payload, its filename
// cleaned for the quoted header and its Content-Type taken from the name's extension.
class MultipartWriter {
  public:
    // A boundary of its own for each body: "pellix-shot-" and a random UUID.
    MultipartWriter();
    explicit MultipartWriter(std::string boundary);

    const std::string& boundary() const { return boundary_; }
    // The request's Content-Type for the body: "multipart/form-data; boundary=…".
    std::string contentType() const;

    // Writes the body into a new 0600 file in the temporary directory; a payload mapped from a
    // file is copied from that file. The file is removed again when writing fails part-way,
    // also when a payload's file changed size since it was mapped.
    TempFile write(const std::vector<Payload>& payloads) const;

  private:
    std::string boundary_;
};

} // namespace pellix
