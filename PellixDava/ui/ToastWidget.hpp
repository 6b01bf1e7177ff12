#pragma once

#include "PellixDava/model/Toast.hpp"

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;

namespace pellix::app {

// The toast as drawn: the application's icon, then the title (after a warning sign for a
// failure) over the detail, which wraps onto as many lines as it needs, on a rounded card.
class ToastWidget : public QWidget {
  public:
    static constexpr int cardWidth = 340;
    static constexpr int margin = 14;
    static constexpr int iconSize = 36;
    static constexpr int radius = 14;

    explicit ToastWidget(const QIcon& icon, QWidget* parent = nullptr);

    void setToast(const Toast& toast);
    // Where a compositor blends windows the card lets a little of the desktop through;
    // elsewhere it is opaque.
    void setTranslucent(bool translucent);
    // Runs at a click anywhere on the card.
    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

    // The width is fixed; the height follows the wrapped detail.
    QSize fittingSize() const;
    // The card's outline, for windows that cannot be see-through.
    QRegion cardRegion() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyColours();

    QLabel* warning_;
    QLabel* title_;
    QLabel* detail_;
    bool translucent_ = false;
    std::function<void()> onClick_;
};

} // namespace pellix::app
