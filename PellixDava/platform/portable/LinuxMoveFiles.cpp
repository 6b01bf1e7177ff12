#include "PellixDava/platform/portable/LinuxMoveFiles.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <sys/xattr.h>

namespace pellix::app {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "\u201c" + path.string() + "\u201d";
}

void removeMarks(const fs::path& path) {
    for (const char* name : {"user.xdg.origin.url", "user.xdg.referrer.url"}) {
        // ENODATA (not there) and ENOTSUP (no such attributes here) are the usual answers.
        ::lremovexattr(path.c_str(), name);
    }
}

} // namespace

bool LinuxMoveFiles::exists(const fs::path& path) const {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::optional<std::string> LinuxMoveFiles::trash(const fs::path& path) {
    // Qt makes the Trash folder but not the data folder it belongs in; without that folder it
    // moves the item into "files" under the current directory instead.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(QString::fromStdString(path.string()));
    if (file.moveToTrash()) {
        return std::nullopt;
    }
    return quoted(path.filename()) +
           " could not be moved to the trash: " + file.errorString().toStdString() + ".";
}

std::optional<std::string> LinuxMoveFiles::copy(const fs::path& from, const fs::path& to) {
    const fs::path folder = to.parent_path();
    // Copied under a name of its own and renamed when whole, so that a failed copy never
    // leaves something that looks like the application.
    const fs::path partial = folder / ("." + to.filename().string() + ".moving");
    std::error_code error;
    std::error_code ignored;
    fs::create_directories(folder, error);
    if (!error) {
        fs::remove_all(partial, ignored);
        fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 error);
    }
    if (!error) {
        fs::rename(partial, to, error);
    }
    if (!error) {
        return std::nullopt;
    }
    fs::remove_all(partial, ignored);
    return quoted(from.filename()) + " could not be copied into " + quoted(folder) + ": " +
           error.message() + ".";
}

void LinuxMoveFiles::removeDownloadMarks(const fs::path& path) {
    removeMarks(path);
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error))) {
        return;
    }
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        removeMarks(it->path());
    }
}

} // namespace pellix::app
