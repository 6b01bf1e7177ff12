#pragma once

#include "PellixDava/model/Model.hpp"
#include "PellixDava/model/Screens.hpp"
#include "PellixDava/ui/SettingsView.hpp"

#include <filesystem>
#include <memory>

namespace pellix::app {

// Owns the one settings window: built at the first show(), then only hidden and shown again,
// the same form every time.
class SettingsWindow {
  public:
    SettingsWindow(Model& model, std::filesystem::path keyFile, const Screens& screens);

    // Shows the window centred on the screen under the pointer, raised and activated. On
    // Wayland the activation uses the token the desktop handed over in XDG_ACTIVATION_TOKEN,
    // if any; nothing else here touches it.
    void show();

    // The window, once shown.
    SettingsView* window() const { return window_.get(); }

  private:
    void centre();

    Model& model_;
    std::filesystem::path keyFile_;
    const Screens& screens_;
    std::unique_ptr<SettingsView> window_;
};

} // namespace pellix::app
