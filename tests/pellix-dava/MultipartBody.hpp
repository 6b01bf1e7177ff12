#pragma once

#include <string>
#include <vector>

namespace pellix::testing {

// The filenames of a recorded multipart body's parts, in order.
std::vector<std::string> partNames(const std::string& body);

// A file part of a recorded multipart body: its filename and its bytes.
struct FilePart {
    std::string name;
    std::string bytes;

    bool operator==(const FilePart&) const = default;
};

// The file parts of a recorded multipart body, in order.
std::vector<FilePart> fileParts(const std::string& body);

// Checks that `body` holds one part: `png` named as a copied image is (YYYY-MM-DD-HHMMSS.png).
void expectOneTimeNamedPng(const std::string& body, const std::string& png);

} // namespace pellix::testing
