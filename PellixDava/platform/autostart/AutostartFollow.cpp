/*
 * Moves an enabled login entry to a new program within its own directory; an entry that is not
 * enabled counts as done.
 */
#include "PellixDava/platform/autostart/AutostartFollow.hpp"

namespace pellix::app::AutostartFollow {

bool follow(const AutostartLoginItem& entry, const std::filesystem::path& program) {
    if (entry.status() != LoginItem::Status::enabled) {
        return true;
    }
    return AutostartLoginItem(entry.file().parent_path(), program).enable();
}

} // namespace pellix::app::AutostartFollow
