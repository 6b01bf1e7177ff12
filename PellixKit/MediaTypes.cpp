/*
 * Guesses a file's media type from its name's extension. The freedesktop globs2 files are parsed
 * into weighted single-extension rules for data types only; lookUp tries them with case as
 * written, then ignoring case, a built-in table covers what they miss, and
 * application/octet-stream is the last resort. The one-argument forName reads the system files
 * once per process; the other reads the given files on every call.
 */
#include "PellixKit/MediaTypes.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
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
    // Set by a "cs" flag; such a glob never matches in the case-ignoring pass.
    bool caseSensitive = false;
};

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// The text after the last dot of the last path component; empty when there is none.
std::string extensionOf(std::string_view name) {
    // Examples: "a/b.tar.gz" gives "gz", ".bashrc" gives "bashrc", while "dir.d/file" and "name."
    // give an empty extension.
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
    // A type field without a slash is dropped as well, so a malformed line never becomes a result.
    return type.rfind("inode/", 0) != 0 && type.rfind("x-content/", 0) != 0 &&
           type.find('/') != std::string_view::npos;
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        // When no separator is left, end is npos and substr takes the rest; "a::b" gives three
        // fields, the middle one empty.
        const auto end = line.find(separator, start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// weight:type:glob[:flags[:…]]; only the simple "*.ext" globs are kept, the rest need
// pattern matching the lookup by extension never does.
std::optional<Glob> parseLine(std::string_view line) {
    if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    const auto fields = split(line, ':');
    if (fields.size() < 3) {
        return std::nullopt;
    }
    const std::string_view pattern = fields[2];
    // Example: "*.png" keeps "png"; "*.tar.gz" is dropped for its second dot and "*.[ch]" for its
    // brackets; at least one character must follow "*.".
    if (pattern.size() < 3 || pattern.substr(0, 2) != "*." ||
        pattern.find_first_of("*?[]\\.", 2) != std::string_view::npos) {
        return std::nullopt;
    }
    Glob glob;
    // A weight that is not a number becomes 0 through atoi.
    glob.weight = std::atoi(std::string(fields[0]).c_str());
    glob.type = std::string(fields[1]);
    glob.extension = std::string(pattern.substr(2));
    if (fields.size() > 3) {
        // Flags are comma-separated; any "cs" among them marks the glob case-sensitive.
        for (const auto flag : split(fields[3], ',')) {
            glob.caseSensitive = glob.caseSensitive || flag == "cs";
        }
    }
    if (!isPlainData(glob.type)) {
        return std::nullopt;
    }
    return glob;
}

std::vector<Glob> readGlobs(const std::vector<std::filesystem::path>& files) {
    std::vector<Glob> globs;
    for (const auto& file : files) {
        // A missing or unreadable file yields no lines and adds nothing.
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (auto glob = parseLine(line)) {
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
    const std::string lower = lowered(extension);
    // For "photo.JPG" the exact pass compares "JPG" as written; if no glob spells it that way, the
    // second pass matches a "jpg" glob unless that glob is flagged cs.
    for (const bool exact : {true, false}) {
        const Glob* best = nullptr;
        for (const auto& glob : globs) {
            const bool matches = exact ? glob.extension == extension
                                       : !glob.caseSensitive && lowered(glob.extension) == lower;
            // Strictly greater keeps the earlier glob on a tie, and since files are read in
            // directory order, an earlier file wins ties.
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
    // Compared after lowering, so "PNG" finds "image/png".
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
    const std::string lower = lowered(extension);
    for (const auto& entry : table) {
        if (lower == entry.extension) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string forExtension(const std::vector<Glob>& globs, const std::string& extension) {
    // A name without an extension skips both the globs and the table.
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
    // An unset or empty XDG_DATA_HOME falls back to $HOME/.local/share; with neither set, no
    // per-user directory is searched.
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
    for (const auto dir : split(dataDirs, ':')) {
        // Empty entries, as from "::" or a trailing colon, are skipped.
        if (!dir.empty()) {
            dirs.emplace_back(dir);
        }
    }
    std::vector<std::filesystem::path> files;
    for (const auto& dir : dirs) {
        // Paths are listed whether or not they exist; readGlobs yields nothing for the ones it
        // cannot open.
        files.push_back(dir / "mime" / "globs2");
    }
    return files;
}

} // namespace

std::string forName(std::string_view fileName) {
    // Built on the first call; C++ runs this initialisation once even when first calls race, and
    // later changes to the files or environment are not seen.
    static const std::vector<Glob> globs = readGlobs(systemGlobs2Files());
    return forExtension(globs, extensionOf(fileName));
}

std::string forName(std::string_view fileName,
                    const std::vector<std::filesystem::path>& globs2Files) {
    // Reads the given files again on every call.
    return forExtension(readGlobs(globs2Files), extensionOf(fileName));
}

} // namespace pellix::MediaTypes
