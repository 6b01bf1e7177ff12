#pragma once

#include "PellixKit/clipboard/Pasteboard.hpp"

class QClipboard;

namespace pellix::app {

// The desktop's clipboard through Qt. Copied files are the clipboard's URL list; images are
// read as PNG or TIFF bytes, or as the image Qt decoded when it offers neither.
class QtPasteboard final : public Pasteboard {
  public:
    explicit QtPasteboard(QClipboard& clipboard) : clipboard_(clipboard) {}

    std::vector<std::string> urls() override;
    std::optional<Bytes> data(std::string_view mimeType) override;
    void clear() override;
    void setString(std::string_view text) override;

  private:
    QClipboard& clipboard_;
};

} // namespace pellix::app
