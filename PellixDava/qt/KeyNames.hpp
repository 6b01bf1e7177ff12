#pragma once

#include <QTranslator>

namespace pellix::app {

// Qt spells the logo key "Meta" in the shortcuts it shows; the README, the toasts and most
// Linux desktops call it Super. Installed on the application, this renames it everywhere Qt
// draws a shortcut, and leaves every other text alone.
class KeyNames final : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
};

} // namespace pellix::app
