#include "app/screens/assessments/tender/widgets/swept_regions.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/record_read.h"

#include <algorithm>

namespace quillory {

std::optional<vondi::MarkRect> boundsOf(const std::vector<vondi::MarkPoint>& points) {
    if (points.empty()) return std::nullopt;
    vondi::MarkRect out{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const vondi::MarkPoint& p : points) {
        out.left = std::min(out.left, p.x);
        out.top = std::min(out.top, p.y);
        out.right = std::max(out.right, p.x);
        out.bottom = std::max(out.bottom, p.y);
    }
    return out;
}

bool boundsOverlap(const std::optional<vondi::MarkRect>& a, const std::optional<vondi::MarkRect>& b) {
    if (!a || !b) return false;
    return a->right > b->left && b->right > a->left && a->bottom > b->top && b->bottom > a->top;
}

bool cutLeavesAreaAsSwept(double sweptAreaM2, double cutAreaM2) {
    return sweptAreaM2 > 0 && cutAreaM2 >= 0.995 * sweptAreaM2;
}

std::string regionPointCounts(const std::vector<TracedRegion>& regions) {
    std::string out = "[";
    for (std::size_t i = 0; i < regions.size(); ++i) out += (i ? ", " : "") + std::to_string(regions[i].points.size());
    return out + "]";
}

std::string sweepToast(const std::vector<TracedRegion>& swept, const std::vector<TracedRegion>& final, bool asOneTakeOff,
                       bool joined) {
    double total = 0;
    for (const TracedRegion& region : final) total += region.areaM2;
    const std::string area = total > 0 ? " — " + fixedText(total, 2) + " m²" : std::string(" (this page has no scale yet)");
    const std::string n = std::to_string(final.size());
    if (!asOneTakeOff)
        return "Took " + n + " areas from the sweep" + area + ", each its own take-off — where they lapped, the lap is measured once";
    if (joined) {
        const std::string pieces = final.size() == 1 ? std::string() : ", in " + n + " pieces";
        return "Joined " + std::to_string(swept.size()) + " swept areas into one take-off" + area + pieces +
               " — where they lapped, the lap is measured once";
    }
    if (final.size() == 1) return "Took the area the sweep passed through" + area;
    return "Took " + n + " areas from the sweep" + area + " — they could not be joined, so anywhere they lap is measured twice";
}

}  // namespace quillory
