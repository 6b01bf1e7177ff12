#pragma once

#include "PellixKit/clipboard/Pasteboard.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::testing {

// An in-memory clipboard. Tests fill `copiedUrls` and `representations` directly and read
// back what was put and which calls were made.
class FakePasteboard : public Pasteboard {
  public:
    // The plain-text representation setString() writes.
    static constexpr std::string_view textType = "text/plain";

    std::vector<std::string> copiedUrls;
    std::map<std::string, Bytes, std::less<>> representations;
    // Every call in order: "urls", "data image/png", "clear", "setString".
    std::vector<std::string> calls;

    std::vector<std::string> urls() override;
    std::optional<Bytes> data(std::string_view mimeType) override;
    void clear() override;
    void setString(std::string_view text) override;

    // The plain text on the clipboard, if any.
    std::optional<std::string> text() const;
};

} // namespace pellix::testing
