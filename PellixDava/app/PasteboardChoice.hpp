#pragma once

#include "PellixKit/base/Environment.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"

#include <memory>
#include <string_view>

class QClipboard;

namespace pellix::app::PasteboardChoice {

// The clipboard the application uses, chosen once at start. Under Qt's Wayland platform Qt
// reads the clipboard only while one of its windows has the focus, and takes it over only
// right after a key or button reached it; a tray application has neither, so there wl-paste
// and wl-copy do the work when they are installed. Elsewhere, and without them, Qt does.
std::unique_ptr<Pasteboard> make(std::string_view platformName, const Environment& environment,
                                 QClipboard& clipboard);

} // namespace pellix::app::PasteboardChoice
