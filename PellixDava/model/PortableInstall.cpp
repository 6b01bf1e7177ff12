/*
 * Installs a newer release over a portable copy. install() refuses a release that is not newer,
 * creates a temporary folder next to the copy, downloads into it and has ReleaseCheck verify the
 * file. A folder copy is then unpacked with tar and must yield one folder holding the program. The
 * result gets the old copy's permission bits and is swapped into place. Every failure is an
 * UpdateError sentence, and until keep() is called the Scratch destructor deletes the temporary
 * folder on the way out.
 */
#include "PellixDava/model/PortableInstall.hpp"

#include "PellixDava/model/AppVersion.hpp"
#include "PellixDava/model/ReleaseCheck.hpp"
#include "PellixDava/model/UpdateError.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so tar runs with this process's environment, including the PATH it is
// looked up in.
extern char** environ;

namespace pellix::app::PortableInstall {

namespace fs = std::filesystem;

namespace {

// The program's name inside a portable folder.
constexpr const char* programName = "PellixDava";

std::string reason(int error) {
    return std::strerror(error);
}

// Removes the temporary folder on the way out, unless the install got as far as handing it on.
class Scratch {
  public:
    explicit Scratch(const fs::path& directory) {
        // mkdtemp replaces the six Xs in place, so pattern becomes the new folder's path; it sits
        // in the copy's own directory for the later renames.
        std::string pattern = (directory / ".PellixDava-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw UpdateError("The update could not be saved beside this copy in " +
                              directory.string() + ": " + reason(errno) + ".");
        }
        path_ = pattern;
    }
    // Runs on every exit from install() before keep(), so failures need no cleanup of their own;
    // removal errors are ignored.
    ~Scratch() {
        if (!kept_) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }
    fs::path keep() {
        kept_ = true;
        return path_;
    }

  private:
    fs::path path_;
    bool kept_ = false;
};

void download(HttpSession& session, const UpdateFeed& feed, const fs::path& target,
              const Progress& onProgress) {
    HttpResponse response;
    try {
        // One byte more than promised is enough to tell that the file is too large.
        response =
            session.download(HttpRequest{"GET", feed.url, {}}, target, feed.size + 1, onProgress);
    } catch (const AnswerTooLarge&) {
        throw UpdateError("The downloaded update is larger than the update information says.");
    } catch (const TransportError& error) {
        std::string detail = error.what();
        if (!detail.empty() && detail.back() == '.') {
            detail.pop_back();
        }
        throw UpdateError("The update could not be downloaded: " + detail + ".");
    } catch (const std::system_error& error) {
        throw UpdateError(
            "The update could not be saved beside this copy: " + error.code().message() + ".");
    }
    // Any status other than 200 fails, even though the body was already written to target.
    if (response.status != 200) {
        throw UpdateError("The update could not be downloaded: the server answered " +
                          std::to_string(response.status) + ".");
    }
}

void untar(const fs::path& archive, const fs::path& into) {
    const std::string file = archive.string();
    const std::string directory = into.string();
    // --no-same-owner gives extracted files to this user instead of the owners recorded in the
    // archive.
    std::vector<std::string> arguments{"tar", "-xzf", file, "-C", directory, "--no-same-owner"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // tar's own complaints would only repeat, less clearly, what the sentence below says.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, "tar", &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        throw UpdateError("The update could not be unpacked: tar could not be started.");
    }
    int status = 0;
    // Retries when a signal interrupts the wait; a kill by signal or a nonzero exit both count as
    // a bad archive below.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw UpdateError("The update could not be unpacked.");
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw UpdateError("The update could not be unpacked: it is not a readable .tar.gz "
                          "archive.");
    }
}

// The one folder the archive holds, with the program in it.
fs::path unpackedFolder(const fs::path& archive, const fs::path& into) {
    fs::create_directory(into);
    untar(archive, into);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(into)) {
        entries.push_back(entry.path());
    }
    // The program path is built only for exactly one entry, so front() is never read from an empty
    // folder.
    const auto program = entries.size() == 1 ? entries.front() / programName : fs::path();
    struct stat info {};
    // The entry must be a real directory, not a link, and lstat, which does not follow links, must
    // find the program as a regular file the owner may execute.
    if (entries.size() != 1 || fs::is_symlink(entries.front()) ||
        !fs::is_directory(entries.front()) || ::lstat(program.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
        throw UpdateError("The update does not hold one folder with the program in it.");
    }
    return entries.front();
}

// Puts `replacement` in the place of `location` in one step where the file system can, and
// gives where the old copy is now.
fs::path takePlace(const fs::path& replacement, const fs::path& location, const fs::path& scratch) {
    // RENAME_EXCHANGE swaps both paths in one step, leaving the old copy at replacement's path.
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, location.c_str(), RENAME_EXCHANGE) ==
        0) {
        return replacement;
    }
    // EINVAL and ENOSYS mean exchanging is unsupported; other errors stop with location untouched.
    if (errno != EINVAL && errno != ENOSYS) {
        throw UpdateError("The new version could not take this copy's place: " + reason(errno) +
                          ".");
    }
    // Two renames where exchanging is not supported; the second failing puts the old one back.
    fs::path previous = scratch / "previous";
    if (::rename(location.c_str(), previous.c_str()) != 0) {
        throw UpdateError("The new version could not take this copy's place: " + reason(errno) +
                          ".");
    }
    if (::rename(replacement.c_str(), location.c_str()) != 0) {
        // errno is saved because the restoring rename may overwrite it.
        const int error = errno;
        ::rename(previous.c_str(), location.c_str());
        throw UpdateError("The new version could not take this copy's place: " + reason(error) +
                          ".");
    }
    // Here the old copy lives inside scratch, so removing scratch later removes it too.
    return previous;
}

} // namespace

std::string notNewer(const UpdateFeed& feed) {
    return AppVersion::textFor(feed.version, feed.build) + " is not newer than this copy.";
}

Installed install(HttpSession& session, const UpdateFeed& feed, std::string_view publicKey,
                  const fs::path& location, const ReleaseVersion& running,
                  const Progress& onProgress) {
    // Negated so an equal release is refused as well; parse throws UpdateError for a malformed
    // feed version.
    if (!(ReleaseVersion::parse(feed.version, feed.build) > running)) {
        throw UpdateError(notNewer(feed));
    }
    struct stat old {};
    // stat follows links; the mode it gives decides folder versus AppImage and is copied onto the
    // new copy.
    if (::stat(location.c_str(), &old) != 0) {
        throw UpdateError("This copy could not be found at " + location.string() + ": " +
                          reason(errno) + ".");
    }
    const bool folder = S_ISDIR(old.st_mode);
    Scratch scratch(location.parent_path());
    const fs::path archive = scratch.path() / "download";
    download(session, feed, archive, onProgress);
    ReleaseCheck::verify(archive, feed, publicKey);

    fs::path replacement = archive;
    if (folder) {
        try {
            replacement = unpackedFolder(archive, scratch.path() / "unpacked");
        } catch (const fs::filesystem_error& error) {
            throw UpdateError("The update could not be unpacked: " + error.code().message() + ".");
        }
    }
    // The new copy is used the way the old one was: same permissions on the folder or file.
    if (::chmod(replacement.c_str(), old.st_mode & 07777) != 0) {
        throw UpdateError("The update could not be prepared: " + reason(errno) + ".");
    }
    const fs::path previous = takePlace(replacement, location, scratch.path());
    // keep() runs only after the swap succeeded, so a failed swap still deletes scratch; the new
    // folder now sits at location, so its program is location/PellixDava.
    return Installed{folder ? location / programName : location, previous, scratch.keep()};
}

} // namespace pellix::app::PortableInstall
