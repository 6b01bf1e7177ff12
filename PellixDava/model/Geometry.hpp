#pragma once

namespace pellix::app {

// Screen geometry in logical pixels, y growing downward (the desktop's own convention).
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Size size() const { return {width, height}; }
    // Half-open, so that a point on the seam of two screens belongs to one of them only.
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }

    bool operator==(const Rect&) const = default;
};

} // namespace pellix::app
