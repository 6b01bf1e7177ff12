#include "PellixDava/platform/desktop/FileManagerEntries.hpp"

#include "PellixDava/app/CommandLine.hpp"
#include "PellixDava/model/Identity.hpp"
#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "PellixKit/net/PercentEncoding.hpp"
#include "PellixKit/store/AtomicFile.hpp"
#include "PellixKit/store/WholeFile.hpp"

#include <sys/stat.h>

#include <system_error>

namespace pellix::app {

namespace {

// Found on a line of its own; the program follows as a file:// URL, which keeps any path on
// one line.
constexpr std::string_view markPrefix = "# Written by Pellix Dava for ";

// A path made only of these characters needs no quoting in an Exec key or in a shell; an empty
// path is never plain, so it always gets quoted.
bool plain(const std::string& path) {
    return !path.empty() &&
           path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789/._+-") == std::string::npos;
}

std::string execQuoted(const std::string& path) {
    return plain(path) ? path : DesktopEntry::execValue(path);
}

// Wraps the path in single quotes and turns each inner quote into '\'' (close, escaped quote,
// reopen): /a b/it's becomes '/a b/it'\''s'.
std::string shellQuoted(const std::string& path) {
    if (plain(path)) {
        return path;
    }
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// No package put the icon into the icon theme, so the entries name the picture that came
// with the copy, when it has one: a bare name would leave the menu without an icon.
std::string icon(const std::filesystem::path& program) {
    const auto picture = program.parent_path() / (std::string(bundleIdentifier) + ".png");
    std::error_code error;
    return std::filesystem::is_regular_file(picture, error)
               ? DesktopEntry::stringValue(picture.string())
               : std::string(bundleIdentifier);
}

// The search resumes after the inserted value, so a value that contains the placeholder is not
// expanded again and the loop ends.
void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

bool executable(const std::filesystem::path& path) {
    struct stat status {};
    // Tests only the owner's execute bit; a failed stat counts as not executable.
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IXUSR) != 0;
}

} // namespace

FileManagerEntries::FileManagerEntries(std::filesystem::path dataHome, std::vector<EntryFile> files)
    : dataHome_(std::move(dataHome)), files_(std::move(files)) {}

FileManagerEntries::Changes FileManagerEntries::refresh(const ProgramCopy& copy) const {
    Changes changes;
    removeStale(changes);
    // An empty program path writes nothing, but stale files are still removed above.
    if (!copy.installed && !copy.program.empty()) {
        write(copy.program, changes);
    }
    return changes;
}

std::string FileManagerEntries::contents(const EntryFile& file,
                                         const std::filesystem::path& program) {
    std::string text = file.text;
    replaceAll(text, "@PROGRAM_SH@", shellQuoted(program.string()));
    replaceAll(text, "@PROGRAM@", execQuoted(program.string()));
    replaceAll(text, "@ICON@", icon(program));
    // After the #! line of a script, else first.
    const std::size_t at = text.rfind("#!", 0) == 0 ? text.find('\n') + 1 : 0;
    text.insert(at, std::string(markPrefix) + CommandLine::fileUrl(program) + "\n");
    return text;
}

std::optional<std::filesystem::path> FileManagerEntries::writtenFor(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        // The last line need not end in a newline: end is clamped to the size, and start then
        // passes the end, which stops the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Only a line that begins with the prefix counts, and the first such line decides, even
        // when its URL is unusable.
        if (line.rfind(markPrefix, 0) != 0) {
            continue;
        }
        std::string_view url = line.substr(markPrefix.size());
        if (url.rfind("file://", 0) != 0) {
            return std::nullopt;
        }
        url.remove_prefix(std::string_view("file://").size());
        // A path that fails to decode, or decodes to empty text, counts as no mark.
        if (const auto path = PercentEncoding::decode(url); path && !path->empty()) {
            return std::filesystem::path(*path);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void FileManagerEntries::removeStale(Changes& changes) const {
    for (const EntryFile& file : files_) {
        const auto path = dataHome_ / file.relative;
        const auto text = WholeFile::read(path);
        const auto program = text ? writtenFor(*text) : std::nullopt;
        std::error_code error;
        // A missing, unmarked or unreadable file is skipped, and so is a program that exists or
        // whose existence could not be checked, so an error never causes a deletion.
        if (!program || std::filesystem::exists(*program, error) || error) {
            continue;
        }
        // remove() returns false without an error when the file is already gone, and that is
        // recorded as neither a change nor a failure.
        if (std::filesystem::remove(path, error)) {
            changes.removed.push_back(path);
        } else if (error) {
            changes.failures.push_back("Could not remove " + path.string() + ": " +
                                       error.message() + ".");
        }
    }
}

void FileManagerEntries::write(const std::filesystem::path& program, Changes& changes) const {
    for (const EntryFile& file : files_) {
        const auto path = dataHome_ / file.relative;
        const std::string wanted = contents(file, program);
        const auto text = WholeFile::read(path);
        // A file that exists without the mark belongs to the user and is left alone; when read
        // gives nothing, the file is written.
        if (text && !writtenFor(*text)) {
            continue;
        }
        // A file marked for another program differs at least in its mark line, so it is rewritten
        // for this one.
        if (text && *text == wanted && (!file.executable || executable(path))) {
            continue;
        }
        try {
            std::filesystem::create_directories(path.parent_path());
            // Executable entries get 0755 and the rest 0644, so rewriting also restores a lost
            // execute bit.
            AtomicFile::write(path, wanted, file.executable ? 0755 : 0644);
            changes.written.push_back(path);
        } catch (const std::exception& error) {
            changes.failures.push_back("Could not write " + path.string() + ": " + error.what() +
                                       ".");
        }
    }
}

} // namespace pellix::app
