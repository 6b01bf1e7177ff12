/*
 * Turns the arguments of one start into an Invocation or a Usage text. parse walks the arguments
 * once and uses the choose lambda to hold a single action, returning the clash text as soon as a
 * different one appears. Operands are set aside and only converted after the loop, once it is
 * known whether --upload was given. Paths become file URLs through fileUrl, and under --upload
 * isUri decides which operands are kept as given.
 */
#include "PellixDava/app/CommandLine.hpp"

#include "PellixKit/net/PercentEncoding.hpp"

#include <algorithm>
#include <cctype>

namespace pellix::app::CommandLine {

std::string usage() {
    return "usage: PellixDava [FILE...]\n"
           "       PellixDava --upload FILE_OR_URI...\n"
           "       PellixDava --upload-clipboard\n"
           "       PellixDava --settings\n"
           "\n"
           "Starts Pellix Dava in the system tray, or hands the request to the copy that is\n"
           "already running:\n"
           "  FILE...             upload these files and copy their links\n"
           "  --upload FILE_OR_URI...\n"
           "                      the same for a file manager: waits for the running copy\n"
           "                      (started when there is none) and exits with status 1 after\n"
           "                      its error when it takes nothing\n"
           "  --upload-clipboard  upload what is on the clipboard\n"
           "  --settings          open the settings window\n"
           "  -h, --help          show this text\n";
}

std::variant<Invocation, Usage> parse(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory) {
    Invocation invocation;
    // Cleared by "--": every later argument is an operand, even one that starts with a dash or
    // reads "--help".
    bool options = true;
    std::vector<std::string> operands;
    // Files, the clipboard and the settings window are different requests.
    const auto choose = [&](Invocation::Action action) {
        const bool clash =
            invocation.action != Invocation::Action::none && invocation.action != action;
        invocation.action = action;
        return !clash;
    };
    const Usage clash{
        "PellixDava: one request at a time: files, --upload, --upload-clipboard or --settings\n" +
        usage()};
    // Relative paths are joined to directory without being normalized, so "../a" keeps its ".." in
    // the URL's path.
    const auto absolute = [&](const std::filesystem::path& path) {
        return fileUrl(path.is_absolute() ? path : directory / path);
    };
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            return Usage{usage(), true};
        } else if (options && argument == "--upload-clipboard") {
            if (!choose(Invocation::Action::uploadClipboard)) {
                return clash;
            }
        } else if (options && argument == "--upload") {
            if (!choose(Invocation::Action::upload)) {
                return clash;
            }
        } else if (options && argument == "--settings") {
            if (!choose(Invocation::Action::showSettings)) {
                return clash;
            }
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return Usage{"PellixDava: unknown option " + argument + "\n" + usage()};
        } else {
            operands.push_back(argument);
        }
    }
    // Files go with --upload wherever they stand.
    if (!operands.empty() && invocation.action != Invocation::Action::upload &&
        !choose(Invocation::Action::uploadFiles)) {
        return clash;
    }
    const bool uris = invocation.action == Invocation::Action::upload;
    for (const std::string& operand : operands) {
        invocation.files.push_back(uris && isUri(operand) ? operand : absolute(operand));
    }
    return invocation;
}

// Example: "/a b/c" gives the empty name before the first slash, then "/", the encoded "a b",
// another "/", and finally "c", where no slash is left and the URL is returned.
std::string fileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    std::string_view rest = path.native();
    // Each name between the slashes encoded on its own; the slashes stay.
    while (true) {
        const auto slash = rest.find('/');
        url += PercentEncoding::encode(rest.substr(0, slash));
        if (slash == std::string_view::npos) {
            return url;
        }
        url += '/';
        rest.remove_prefix(slash + 1);
    }
}

bool isUri(std::string_view argument) {
    const auto colon = argument.find(":/");
    if (colon == std::string_view::npos || colon < 2 ||
        std::isalpha(static_cast<unsigned char>(argument.front())) == 0) {
        return false;
    }
    return std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' ||
                                  c == '-' || c == '.';
                       });
}

} // namespace pellix::app::CommandLine
