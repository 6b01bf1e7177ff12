#include "PellixDava/app/PasteboardChoice.hpp"

#include "PellixDava/qt/QtPasteboard.hpp"
#include "PellixKit/clipboard/ToolPasteboard.hpp"

namespace pellix::app::PasteboardChoice {

std::unique_ptr<Pasteboard> make(std::string_view platformName, const Environment& environment,
                                 QClipboard& clipboard) {
    // Only the tools' Wayland side: on X11, Qt owns and reads the clipboard without a window.
    if (platformName.starts_with("wayland") &&
        ToolPasteboard::choose(environment) == ToolPasteboard::Backend::wayland) {
        return std::make_unique<ToolPasteboard>(environment);
    }
    return std::make_unique<QtPasteboard>(clipboard);
}

} // namespace pellix::app::PasteboardChoice
