/*
 * Reports Qt's screens and the pointer position as the model's Screen, Rect and Point values,
 * converting integer pixel geometry to doubles.
 */
#include "PellixDava/qt/QtScreens.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace pellix::app {

namespace {

Rect rectOf(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()),
            static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

Screen screenOf(const QScreen& screen) {
    // The full geometry comes first, then the available geometry, which leaves out areas the
    // desktop reserves for panels.
    return {rectOf(screen.geometry()), rectOf(screen.availableGeometry())};
}

} // namespace

std::vector<Screen> QtScreens::all() const {
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screenOf(*screen));
    }
    return screens;
}

std::optional<Screen> QtScreens::primary() const {
    // primaryScreen is null when Qt knows no screen, giving nullopt.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screenOf(*screen);
    }
    return std::nullopt;
}

Point QtScreens::pointer() const {
    const QPoint position = QCursor::pos();
    return {static_cast<double>(position.x()), static_cast<double>(position.y())};
}

} // namespace pellix::app
