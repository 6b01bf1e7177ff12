// Arbitrary command lines (arguments split at NUL bytes): reading them never crashes, and the
// outcome is the one a plain left-to-right reading of the words gives.
#include "pellix-dava/Arguments.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using pellix::cli::Arguments;

std::vector<std::string> split(std::string_view bytes) {
    std::vector<std::string> words;
    if (bytes.empty()) {
        return words;
    }
    std::size_t start = 0;
    for (;;) {
        const auto end = bytes.find('\0', start);
        words.emplace_back(bytes.substr(start, end - start));
        if (end == std::string_view::npos) {
            return words;
        }
        start = end + 1;
    }
}

// The same reading written another way: a word either fills a pending "--expires", decides
// the outcome (help, version, an unknown option), sets a flag, or is a path. The options
// seen before the deciding word are kept.
Arguments expected(const std::vector<std::string>& words) {
    Arguments model;
    bool valuePending = false;
    for (const std::string& word : words) {
        if (valuePending) {
            model.expiry = word;
            valuePending = false;
            continue;
        }
        if (word == "-h" || word == "--help" || word == "--version") {
            model.action =
                word == "--version" ? Arguments::Action::version : Arguments::Action::help;
            return model;
        }
        if (word == "--markdown") {
            model.markdown = true;
        } else if (word == "--no-copy") {
            model.copy = false;
        } else if (word == "--expires") {
            valuePending = true;
        } else if (word.starts_with("-")) {
            model.action = Arguments::Action::fail;
            model.error = "unknown option: " + word;
            return model;
        } else {
            model.paths.push_back(word);
        }
    }
    if (valuePending) {
        model.action = Arguments::Action::fail;
        model.error = "--expires needs a duration, such as 30m";
    }
    return model;
}

// Every path is one of the words, in their order.
bool inOrder(const std::vector<std::string>& paths, const std::vector<std::string>& words) {
    std::size_t next = 0;
    for (const auto& path : paths) {
        while (next < words.size() && words[next] != path) {
            ++next;
        }
        if (next == words.size()) {
            return false;
        }
        ++next;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> words =
        split(std::string_view(reinterpret_cast<const char*>(data), size));
    const Arguments parsed = Arguments::parse(words);

    if (!(parsed == expected(words))) {
        std::abort();
    }
    if ((parsed.action == Arguments::Action::fail) == parsed.error.empty()) {
        std::abort();
    }
    if (!inOrder(parsed.paths, words)) {
        std::abort();
    }
    for (const auto& path : parsed.paths) {
        if (path.starts_with("-")) {
            std::abort();
        }
    }
    // The paths alone read back as an upload of exactly those paths.
    if (parsed.action == Arguments::Action::upload) {
        Arguments pathsOnly;
        pathsOnly.paths = parsed.paths;
        if (!(Arguments::parse(parsed.paths) == pathsOnly)) {
            std::abort();
        }
    }
    return 0;
}
