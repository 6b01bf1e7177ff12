// Clipboard lists of copied files from arbitrary bytes: every URI given is one whole line of
// the input, never empty, never a comment, never carrying a line break or surrounding blanks.
#include "PellixKit/clipboard/CopiedFiles.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(const std::vector<std::string>& uris, std::string_view text) {
    for (const auto& uri : uris) {
        if (uri.empty() || uri.find_first_of("\r\n") != std::string::npos || uri.front() == ' ' ||
            uri.front() == '\t' || uri.back() == ' ' || uri.back() == '\t' ||
            text.find(uri) == std::string_view::npos) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = pellix::CopiedFiles::fromUriList(text);
    check(list, text);
    for (const auto& uri : list) {
        if (uri.front() == '#') {
            std::abort();
        }
    }
    check(pellix::CopiedFiles::fromGnomeCopiedFiles(text), text);
    return 0;
}
