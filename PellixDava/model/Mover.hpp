#pragma once

#include "PellixDava/model/MoveAlert.hpp"
#include "PellixDava/model/MoveFiles.hpp"
#include "PellixKit/store/SettingsStore.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pellix::app {

struct MoverPorts {
    // Where this copy runs from (PortableCopy::current()); nothing for a copy that is not
    // portable, which has nothing to move.
    std::optional<std::filesystem::path> location;
    std::filesystem::path home;
    // Keeps whether the user declined the offer for good.
    SettingsStore settings;
    MoveAlert& alert;
    MoveFiles& files;
    // Makes an entry that opens this copy at login open `executable` instead; nothing when
    // there is none.
    std::function<void(const std::filesystem::path& executable)> followLoginItem;
    // Starts `executable` once this process has ended, and quits.
    std::function<void(const std::filesystem::path& executable)> relaunch;
};

// Offers at start-up to move a portable copy into ~/Applications, where it can update itself
// and its desktop entries stay put. Accepting copies it there, puts the old copy in the
// trash, and starts the new copy once this process has ended.
class Mover {
  public:
    explicit Mover(MoverPorts ports);

    // Returns once the offer has been answered, or at once when there is nothing to offer.
    // After a successful move the application is on its way out.
    void offerIfNeeded();

    // Whether a copy at `location` should be offered the move: not when it is already in
    // /Applications or ~/Applications, nor when it runs from a development build.
    static bool needsMove(const std::filesystem::path& location, const std::filesystem::path& home);

  private:
    // Nothing when the move was made; else why not, for the user.
    std::optional<std::string> move(const std::filesystem::path& location);

    MoverPorts ports_;
};

} // namespace pellix::app
