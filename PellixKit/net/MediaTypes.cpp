#include "PellixKit/net/MediaTypes.hpp"

#include "PellixKit/base/Ascii.hpp"
#include "PellixKit/store/WholeFile.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace pellix::MediaTypes {

namespace {

constexpr const char* fallback = "application/octet-stream";

// One "*.ext" line of a globs2 file.
struct Glob {
    int weight = 50;
    std::string type;
    std::string extension;
    // Kept beside the extension so that a lookup compares without building strings.
    std::string lowerExtension;
    bool caseSensitive = false;
};

// The text after the last dot of the last path component; empty when there is none.
std::string extensionOf(std::string_view name) {
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(dot + 1));
}

// Directories and other inode kinds are not data and never describe a file's contents.
bool isPlainData(std::string_view type) {
    return type.rfind("inode/", 0) != 0 && type.rfind("x-content/", 0) != 0 &&
           type.find('/') != std::string_view::npos;
}

// The next field of `line` up to `separator`, taking it off the front.
std::string_view nextField(std::string_view& line, char separator) {
    const auto end = line.find(separator);
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    return field;
}

// weight:type:glob[:flags[:…]]; only the simple "*.ext" globs are kept, the rest need
// pattern matching the lookup by extension never does.
std::optional<Glob> parseLine(std::string_view line) {
    if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    const std::string_view weight = nextField(line, ':');
    const std::string_view type = nextField(line, ':');
    if (line.empty()) {
        return std::nullopt;
    }
    const std::string_view pattern = nextField(line, ':');
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*." ||
        pattern.find_first_of("*?[]\\.", 2) != std::string_view::npos || !isPlainData(type)) {
        return std::nullopt;
    }
    Glob glob;
    glob.weight = std::atoi(std::string(weight).c_str());
    glob.type = std::string(type);
    glob.extension = std::string(pattern.substr(2));
    glob.lowerExtension = Ascii::lowered(glob.extension);
    std::string_view flags = nextField(line, ':');
    while (!flags.empty()) {
        glob.caseSensitive = glob.caseSensitive || nextField(flags, ',') == "cs";
    }
    return glob;
}

// Each file is read whole in one go; the database runs to a thousand lines and more.
std::vector<Glob> readGlobs(const std::vector<std::filesystem::path>& files) {
    std::vector<Glob> globs;
    for (const auto& file : files) {
        const auto contents = WholeFile::read(file);
        if (!contents) {
            continue;
        }
        std::string_view rest = *contents;
        while (!rest.empty()) {
            if (auto glob = parseLine(nextField(rest, '\n'))) {
                globs.push_back(std::move(*glob));
            }
        }
    }
    return globs;
}

// As shared-mime-info does it: a glob written exactly as the name's extension wins over
// one that matches only when case is ignored; within a pass the highest weight wins, and
// among equal weights the first one listed.
std::optional<std::string> lookUp(const std::vector<Glob>& globs, const std::string& extension) {
    const std::string lower = Ascii::lowered(extension);
    for (const bool exact : {true, false}) {
        const Glob* best = nullptr;
        for (const auto& glob : globs) {
            const bool matches = exact ? glob.extension == extension
                                       : !glob.caseSensitive && glob.lowerExtension == lower;
            if (matches && (best == nullptr || glob.weight > best->weight)) {
                best = &glob;
            }
        }
        if (best != nullptr) {
            return best->type;
        }
    }
    return std::nullopt;
}

// Used when no database is installed or it does not know the extension.
std::optional<std::string> builtIn(const std::string& extension) {
    struct Entry {
        const char* extension;
        const char* type;
    };
    static constexpr Entry table[] = {
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"jpe", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"},
        {"heic", "image/heic"},
        {"heif", "image/heif"},
        {"avif", "image/avif"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"mov", "video/quicktime"},
        {"webm", "video/webm"},
        {"mkv", "video/x-matroska"},
        {"avi", "video/x-msvideo"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},
        {"aac", "audio/aac"},
        {"wav", "audio/x-wav"},
        {"flac", "audio/flac"},
        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},
        {"opus", "audio/ogg"},
        {"txt", "text/plain"},
        {"text", "text/plain"},
        {"md", "text/markdown"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"xml", "application/xml"},
        {"json", "application/json"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"tgz", "application/x-compressed-tar"},
        {"tar", "application/x-tar"},
        {"bz2", "application/x-bzip2"},
        {"xz", "application/x-xz"},
        {"zst", "application/zstd"},
        {"7z", "application/x-7z-compressed"},
        {"rar", "application/vnd.rar"},
    };
    const std::string lower = Ascii::lowered(extension);
    for (const auto& entry : table) {
        if (lower == entry.extension) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string forExtension(const std::vector<Glob>& globs, const std::string& extension) {
    if (extension.empty()) {
        return fallback;
    }
    if (auto type = lookUp(globs, extension)) {
        return *type;
    }
    if (auto type = builtIn(extension)) {
        return *type;
    }
    return fallback;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// $XDG_DATA_HOME first, then each of $XDG_DATA_DIRS in order.
std::vector<std::filesystem::path> systemGlobs2Files() {
    std::vector<std::filesystem::path> dirs;
    std::string home = environment("XDG_DATA_HOME");
    if (home.empty() && !environment("HOME").empty()) {
        home = environment("HOME") + "/.local/share";
    }
    if (!home.empty()) {
        dirs.emplace_back(home);
    }
    std::string dataDirs = environment("XDG_DATA_DIRS");
    if (dataDirs.empty()) {
        dataDirs = "/usr/local/share:/usr/share";
    }
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        const std::string_view dir = nextField(rest, ':');
        if (!dir.empty()) {
            dirs.emplace_back(dir);
        }
    }
    std::vector<std::filesystem::path> files;
    for (const auto& dir : dirs) {
        files.push_back(dir / "mime" / "globs2");
    }
    return files;
}

} // namespace

std::string forName(std::string_view fileName) {
    static const std::vector<Glob> globs = readGlobs(systemGlobs2Files());
    return forExtension(globs, extensionOf(fileName));
}

std::string forName(std::string_view fileName,
                    const std::vector<std::filesystem::path>& globs2Files) {
    return forExtension(readGlobs(globs2Files), extensionOf(fileName));
}

} // namespace pellix::MediaTypes
