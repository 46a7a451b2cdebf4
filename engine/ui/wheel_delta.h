// A wheel or touchpad event read as steps along each axis.
#pragma once

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::ui {

struct WheelDelta {
    double dx = 0;
    double dy = 0;
};

// A notch is one step; a smooth scroll gives its deltas. With shiftTurnsSideways,
// Shift sends an up-and-down wheel along the other axis, as GTK's scrolled windows do.
inline WheelDelta wheelDelta(const GdkEventScroll& event, bool shiftTurnsSideways) {
    WheelDelta delta;
    switch (event.direction) {
        case GDK_SCROLL_UP: delta.dy = -1; break;
        case GDK_SCROLL_DOWN: delta.dy = 1; break;
        case GDK_SCROLL_LEFT: delta.dx = -1; break;
        case GDK_SCROLL_RIGHT: delta.dx = 1; break;
        case GDK_SCROLL_SMOOTH: delta = {event.delta_x, event.delta_y}; break;
    }
    if (shiftTurnsSideways && (event.state & GDK_SHIFT_MASK) && delta.dx == 0) std::swap(delta.dx, delta.dy);
    return delta;
}

// How far one step moves a view of pageSize pixels: GTK's scrolled windows grow it by the 2/3 power.
inline double wheelStep(double pageSize) { return std::pow(std::max(1.0, pageSize), 2.0 / 3.0); }

}  // namespace engine::ui
