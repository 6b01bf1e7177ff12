#include "PellixDava/app/CommandLine.hpp"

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
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path.native()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                          c == '~' || c == '/';
        if (kept) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0x0F];
        }
    }
    return url;
}

} // namespace pellix::app::CommandLine
