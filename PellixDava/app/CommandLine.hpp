#pragma once

#include "PellixDava/model/Identity.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellix::app {

// What one start of the program was asked to do. The first instance does it after start-up;
// a later start hands it to the first and ends.
struct Invocation {
    enum class Action { none, uploadFiles, uploadClipboard, showSettings, upload };

    Action action = Action::none;
    // file:// URLs of the named files, in the order given; with --upload, URIs given as URIs
    // stay as they are.
    FileUrls files;

    bool operator==(const Invocation&) const = default;
};

// The arguments could not be read; `text` says why, `help` is true for --help.
struct Usage {
    std::string text;
    bool help = false;

    bool operator==(const Usage&) const = default;
};

namespace CommandLine {

// The usage text, ending with a line break.
std::string usage();

// Reads the arguments after the program name (Qt's own options already taken out). Relative
// paths are taken against `directory`.
std::variant<Invocation, Usage> parse(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory);

// A file:// URL for an absolute path: every byte other than letters, digits, "-._~" and "/"
// percent-encoded, so that any file name, UTF-8 or not, survives the trip.
std::string fileUrl(const std::filesystem::path& path);

// Whether an argument is a URI rather than a path: a scheme of two or more characters
// followed by ":/" (file:///…, smb://…, trash:/…).
bool isUri(std::string_view argument);

} // namespace CommandLine

} // namespace pellix::app
