#pragma once

#include "PellixDava/model/LoginItem.hpp"

#include <filesystem>

namespace pellix::app {

// Opening at login through an XDG autostart entry named after the application. It counts as
// enabled only when it exists, starts this very copy of the program and is not switched off
// (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's tools write it).
class AutostartLoginItem final : public LoginItem {
  public:
    // The entry in `directory` that starts `program`.
    AutostartLoginItem(const std::filesystem::path& directory, std::filesystem::path program);
    // $XDG_CONFIG_HOME/autostart, for this copy: $APPIMAGE when set (the image, not the
    // mount it runs from), else this executable's resolved path.
    static AutostartLoginItem standard();

    Status status() const override;
    // Writes the entry at once, replacing any other; false when it could not be written.
    bool enable() override;
    // Removes the entry; false when it is still there.
    bool disable() override;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::filesystem::path program_;
};

} // namespace pellix::app
