#include "PellixKit/clipboard/CopiedFiles.hpp"

namespace pellix::CopiedFiles {

namespace {

// The lines of `text`, ended by CR LF, LF or a lone CR, without the NUL some programs add
// at the very end and without surrounding spaces and tabs. CR LF leaves an empty line
// behind, which every caller skips.
std::vector<std::string_view> lines(std::string_view text) {
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            result.emplace_back();
            continue;
        }
        line.remove_prefix(first);
        line.remove_suffix(line.size() - 1 - line.find_last_not_of(" \t"));
        result.push_back(line);
    }
    return result;
}

} // namespace

std::vector<std::string> fromUriList(std::string_view text) {
    std::vector<std::string> uris;
    for (const auto line : lines(text)) {
        if (!line.empty() && line.front() != '#') {
            uris.emplace_back(line);
        }
    }
    return uris;
}

std::vector<std::string> fromGnomeCopiedFiles(std::string_view text) {
    const auto all = lines(text);
    if (all.empty() || (all.front() != "copy" && all.front() != "cut")) {
        return {};
    }
    std::vector<std::string> uris;
    for (std::size_t index = 1; index < all.size(); ++index) {
        if (!all[index].empty()) {
            uris.emplace_back(all[index]);
        }
    }
    return uris;
}

} // namespace pellix::CopiedFiles
