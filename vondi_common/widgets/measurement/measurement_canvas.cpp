#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vondi {

void CanvasPath::addRect(const CanvasRect& r) {
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    lineTo(r.left, r.bottom);
    close();
}

void CanvasPath::addRoundedRect(const CanvasRect& r, double radius) {
    const double limit = std::min(std::fabs(r.width()), std::fabs(r.height())) / 2;
    const double rr = std::clamp(radius, 0.0, std::isfinite(limit) ? limit : 0.0);
    constexpr double pi = std::numbers::pi;
    ops_.reserve(ops_.size() + 6);
    moveTo(r.left + rr, r.top);
    arc(r.right - rr, r.top + rr, rr, -pi / 2, 0);
    arc(r.right - rr, r.bottom - rr, rr, 0, pi / 2);
    arc(r.left + rr, r.bottom - rr, rr, pi / 2, pi);
    arc(r.left + rr, r.top + rr, rr, pi, 3 * pi / 2);
    close();
}

}  // namespace vondi
