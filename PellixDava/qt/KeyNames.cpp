#include "PellixDava/qt/KeyNames.hpp"

#include <cstring>

namespace pellix::app {

QString KeyNames::translate(const char* context, const char* sourceText, const char*, int) const {
    if (context != nullptr && sourceText != nullptr && std::strcmp(context, "QShortcut") == 0 &&
        std::strcmp(sourceText, "Meta") == 0) {
        return QStringLiteral("Super");
    }
    // An empty answer lets Qt use the text as it is.
    return {};
}

} // namespace pellix::app
