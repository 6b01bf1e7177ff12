#include "PellixDava/app/CommandLine.hpp"

#include "PellixKit/net/PercentEncoding.hpp"

namespace pellix::app::CommandLine {

std::string usage() {
    return "usage: PellixDava [FILE...]\n"
           "       PellixDava --upload-clipboard\n"
           "       PellixDava --settings\n"
           "\n"
           "Starts Pellix Dava in the system tray, or hands the request to the copy that is\n"
           "already running:\n"
           "  FILE...             upload these files and copy their links\n"
           "  --upload-clipboard  upload what is on the clipboard\n"
           "  --settings          open the settings window\n"
           "  -h, --help          show this text\n";
}

std::variant<Invocation, Usage> parse(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory) {
    Invocation invocation;
    bool options = true;
    // Files, the clipboard and the settings window are three different requests.
    const auto choose = [&](Invocation::Action action) {
        const bool clash =
            invocation.action != Invocation::Action::none && invocation.action != action;
        invocation.action = action;
        return !clash;
    };
    const Usage clash{"PellixDava: files, --upload-clipboard and --settings do not go together\n" +
                      usage()};
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            return Usage{usage(), true};
        } else if (options && argument == "--upload-clipboard") {
            if (!choose(Invocation::Action::uploadClipboard)) {
                return clash;
            }
        } else if (options && argument == "--settings") {
            if (!choose(Invocation::Action::showSettings)) {
                return clash;
            }
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return Usage{"PellixDava: unknown option " + argument + "\n" + usage()};
        } else {
            if (!choose(Invocation::Action::uploadFiles)) {
                return clash;
            }
            const std::filesystem::path path(argument);
            invocation.files.push_back(fileUrl(path.is_absolute() ? path : directory / path));
        }
    }
    return invocation;
}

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

} // namespace pellix::app::CommandLine
