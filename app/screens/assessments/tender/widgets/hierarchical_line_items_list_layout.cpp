#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_layout.h"

#include <algorithm>
#include <cmath>

namespace quillory {

int lineItemCardListInset(double width) { return width >= 360 ? 16 : 8; }

LineItemOutlineLayout lineItemOutlineLayout(double width, bool hasOutline, std::optional<bool> preference,
                                            bool embedded) {
    if (embedded) return {};
    LineItemOutlineLayout layout;
    layout.canFit = width >= 900;
    layout.visible = hasOutline && layout.canFit && (preference ? *preference : width >= 1200);
    return layout;
}

std::optional<double> lineItemEstimateJump(double maxExtent, double current, int index, int rowCount, bool hasHeader) {
    if (!std::isfinite(maxExtent) || !(maxExtent > 0) || index < 0 || rowCount <= 0 || index >= rowCount) {
        return std::nullopt;
    }
    const double h = hasHeader ? 1 : 0;
    const double target = std::clamp(maxExtent * (index + h) / (rowCount + h), 0.0, maxExtent);
    if (std::isfinite(current) && std::abs(target - current) < 0.5) return std::nullopt;
    return target;
}

double lineItemAlignedOffset(double current, double rowTop, double viewportTop, double viewportHeight,
                             double alignment, double lower, double upper) {
    const double target = current + (rowTop - viewportTop - viewportHeight * alignment);
    return std::clamp(target, lower, std::max(lower, upper));
}

}  // namespace quillory
