#pragma once

#include <QString>

#include <string_view>

namespace pellix::app {

// One of the application's texts (UTF-8) as a widget shows it.
inline QString shown(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace pellix::app
