/*
 * Reads and writes one XDG autostart file for a given program. status parses the file through
 * DesktopEntry and compares its Exec program with program_. enable writes a fresh entry
 * atomically, and disable deletes the file.
 */
#include "PellixDava/platform/autostart/AutostartLoginItem.hpp"

#include "PellixDava/model/Identity.hpp"
#include "PellixDava/platform/autostart/DesktopEntry.hpp"
#include "PellixDava/platform/desktop/ProgramCopy.hpp"
#include "PellixKit/base/UserDirs.hpp"
#include "PellixKit/store/AtomicFile.hpp"
#include "PellixKit/store/WholeFile.hpp"

namespace pellix::app {

// The file name comes from bundleIdentifier, so every copy shares one entry per directory.
AutostartLoginItem::AutostartLoginItem(const std::filesystem::path& directory,
                                       std::filesystem::path program)
    : file_(directory / (std::string(bundleIdentifier) + ".desktop")),
      program_(std::move(program)) {}

AutostartLoginItem AutostartLoginItem::standard() {
    return AutostartLoginItem(UserDirs::configHome() / "autostart", ProgramCopy::current().program);
}

LoginItem::Status AutostartLoginItem::status() const {
    const auto text = WholeFile::read(file_);
    if (!text) {
        return Status::notRegistered;
    }
    const auto keys = DesktopEntry::mainGroup(*text);
    const auto value = [&](const char* key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string{} : it->second;
    };
    const auto program = DesktopEntry::program(value("Exec"));
    // This is an exact string match, so another copy's path, an unreadable Exec or an empty
    // program_ all count as not registered.
    const bool ours = program && !program_.empty() && *program == program_.string();
    const bool switchedOff =
        value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false";
    return ours && !switchedOff ? Status::enabled : Status::notRegistered;
}

// Without a program nothing is written. Otherwise the directory is created and the file replaced
// whole with mode 0644, and any exception becomes false.
bool AutostartLoginItem::enable() {
    if (program_.empty()) {
        return false;
    }
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Pellix Dava\n"
                              "Comment=Upload the clipboard and files to Pellix\n"
                              "Exec=" +
                              DesktopEntry::execValue(program_.string()) +
                              "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    try {
        std::filesystem::create_directories(file_.parent_path());
        AtomicFile::write(file_, entry, 0644);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AutostartLoginItem::disable() {
    std::error_code error;
    // std::filesystem::remove reports no error for a file that is already gone, so that also
    // counts as success.
    std::filesystem::remove(file_, error);
    return !error;
}

} // namespace pellix::app
