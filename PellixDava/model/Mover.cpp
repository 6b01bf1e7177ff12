#include "PellixDava/model/Mover.hpp"

#include "PellixDava/model/PortableCopy.hpp"
#include "PellixDava/model/Texts.hpp"

namespace pellix::app {

namespace fs = std::filesystem;

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

Mover::Mover(MoverPorts ports) : ports_(std::move(ports)) {}

bool Mover::needsMove(const fs::path& location, const fs::path& home) {
    const std::string path = location.string();
    std::string homePath = home.string();
    while (homePath.size() > 1 && homePath.back() == '/') {
        homePath.pop_back();
    }
    return !startsWith(path, "/Applications/") && !startsWith(path, homePath + "/Applications/") &&
           path.find("/.build/") == std::string::npos;
}

void Mover::offerIfNeeded() {
    // Linux runs a downloaded program where the user put it: the location is what the user
    // sees, with no hidden copy to look behind.
    if (!ports_.location || !needsMove(*ports_.location, ports_.home)) {
        return;
    }
    if (ports_.settings.declinedMoveToApplications()) {
        return;
    }
    const auto answer =
        ports_.alert.run({std::string(Texts::moveMessage),
                          std::string(Texts::moveInformative),
                          {std::string(Texts::moveButton), std::string(Texts::notNow)},
                          std::string(Texts::dontAskAgain),
                          MoveAlert::Style::informational});
    if (answer.checked) {
        ports_.settings.setDeclinedMoveToApplications(true);
    }
    if (answer.button != 0) {
        return;
    }
    if (const auto error = move(*ports_.location)) {
        ports_.alert.run({std::string(Texts::moveFailed),
                          *error + std::string(Texts::moveHint),
                          {},
                          {},
                          MoveAlert::Style::warning});
    }
}

std::optional<std::string> Mover::move(const fs::path& location) {
    const fs::path destination = ports_.home / "Applications" / location.filename();
    // Known before the old copy goes: a folder starts by the executable inside it.
    const fs::path executable = PortableCopy::executable(location);
    const fs::path newExecutable =
        executable == location ? destination : destination / executable.filename();

    if (ports_.files.exists(destination)) {
        if (auto error = ports_.files.trash(destination)) {
            return error;
        }
    }
    if (auto error = ports_.files.copy(location, destination)) {
        return error;
    }
    ports_.files.removeDownloadMarks(destination);
    // The copy in ~/Applications is what counts: an old copy that stays is only clutter.
    if (location != destination) {
        ports_.files.trash(location);
    }
    ports_.followLoginItem(newExecutable);
    ports_.relaunch(newExecutable);
    return std::nullopt;
}

} // namespace pellix::app
