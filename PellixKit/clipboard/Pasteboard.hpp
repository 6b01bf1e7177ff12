#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

// The system clipboard as the library sees it. Representations are named by MIME type
// ("image/png", "image/tiff"); copied files arrive as URLs (file://...).
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // The copied URLs, in clipboard order; empty when there are none.
    virtual std::vector<std::string> urls() = 0;
    // The bytes of one representation, or nothing.
    virtual std::optional<Bytes> data(std::string_view mimeType) = 0;
    // Empty the clipboard and take it over.
    virtual void clear() = 0;
    // Make `text` the clipboard's plain-text contents.
    virtual void setString(std::string_view text) = 0;
    // Why the clipboard could not be reached at all in the last call, when it could not:
    // set apart from an empty clipboard so that the two are not told as one.
    virtual std::optional<std::string> unreachable() const { return std::nullopt; }
};

} // namespace pellix
