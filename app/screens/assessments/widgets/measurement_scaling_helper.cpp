#include "app/screens/assessments/widgets/measurement_scaling_helper.h"

#include "vondi_common/widgets/measurement/measurement_units.h"

#include <type_traits>

namespace vondi {

namespace {

struct Mapping {
    MarkRect from;
    MarkRect to;
    double fx = 1;
    double fy = 1;

    painter::Offset map(const painter::Offset& p) const {
        return {(p.x - from.left) / (from.right - from.left) * (to.right - to.left) + to.left,
                (p.y - from.top) / (from.bottom - from.top) * (to.bottom - to.top) + to.top};
    }
    double mean() const { return (fx + fy) / 2; }
};

}  // namespace

MarkRect MeasurementScalingHelper::calculateImageRect(const MarkSize& image, const MarkSize& container) {
    if (!(image.width > 0 && image.height > 0)) return {};
    return computeFittedImageRect(image, container);
}

std::vector<painter::Drawable> MeasurementScalingHelper::scaleDrawables(const std::vector<painter::Drawable>& drawables,
                                                                        const MarkSize& image,
                                                                        const MarkSize& oldContainer,
                                                                        const MarkSize& newContainer) {
    if (!(image.width > 0 && image.height > 0)) return drawables;
    const MarkRect from = calculateImageRect(image, oldContainer);
    // Written so that a NaN side counts as empty too.
    if (!(from.left < from.right && from.top < from.bottom)) return drawables;
    const MarkRect to = calculateImageRect(image, newContainer);
    const Mapping m{from, to, (to.right - to.left) / (from.right - from.left),
                    (to.bottom - to.top) / (from.bottom - from.top)};

    std::vector<painter::Drawable> out;
    out.reserve(drawables.size());
    for (const painter::Drawable& drawable : drawables) {
        out.push_back(std::visit(
            [&](auto d) -> painter::Drawable {
                using T = std::decay_t<decltype(d)>;
                if constexpr (std::is_same_v<T, painter::FreeStyleDrawable>) {
                    for (painter::Offset& p : d.path) p = m.map(p);
                } else if constexpr (std::is_same_v<T, painter::TextDrawable>) {
                    d.position = m.map(d.position);
                } else if constexpr (std::is_same_v<T, painter::RectangleDrawable> ||
                                     std::is_same_v<T, painter::OvalDrawable>) {
                    d.position = m.map(d.position);
                    d.size = {d.size.width * m.fx, d.size.height * m.fy};
                } else if constexpr (std::is_same_v<T, painter::LineDrawable>) {
                    d.position = m.map(d.position);
                    d.length *= m.mean();
                } else if constexpr (std::is_same_v<T, painter::ArrowDrawable> ||
                                     std::is_same_v<T, painter::DoubleArrowDrawable>) {
                    // Arrow heads grow with the stroke, so an arrow keeps its look.
                    d.position = m.map(d.position);
                    d.length *= m.mean();
                    d.paint.strokeWidth *= m.mean();
                }
                return d;
            },
            drawable));
    }
    return out;
}

}  // namespace vondi
