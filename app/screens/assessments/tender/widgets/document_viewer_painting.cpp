/*
 * Paints a dashed, lightly filled outline with an area label over a page, and gathers the mark ids
 * that line items refer to. Rings given as fractions of the page become canvas points in one path,
 * which is filled first, then cut into dashes and stroked, with the label last so that it lies on
 * top. The cutter carries the distance along a contour from segment to segment, so the pattern
 * runs on around corners. A visible rectangle limits the cutting but not the fill. The id
 * gathering shares no state with the painting.
 */
#include "app/screens/assessments/tender/widgets/document_viewer_painting.h"

#include "app/models/takeoff_records.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillory {

namespace {

// Rings come from the server: a point this far past the page is held there.
constexpr double kFarFraction = 4;
// However a path came, no more pieces than this are cut from it.
constexpr std::size_t kMostDashes = 200'000;

struct Point {
    double x = 0;
    double y = 0;
};

// The part of segment a→b inside the rectangle as parameters t0 ≤ t1 in 0..1; false when none.
bool clipSegment(Point a, Point b, const vondi::CanvasRect& r, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // A zero here means the segment runs parallel to this edge: it is either wholly outside,
        // or the edge puts no limit on it. It also keeps the division below from dividing by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        // Negative p enters across the edge and raises t0, positive p leaves and lowers t1. From x
        // = 0 to x = 10 with the rectangle spanning 2 to 5, the left edge gives t0 = 0.2 and the
        // right edge t1 = 0.5.
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// Appends the dashes of one contour to out. Dash k covers the distances from k * 10 to k * 10 + 6,
// measured from the contour's first point, so its place does not depend on what is visible. The
// caller owns pieces and passes it for each contour, which makes the cap hold for the whole path.
void dashContour(const std::vector<Point>& points, const vondi::CanvasRect* visible, vondi::CanvasPath& out,
                 std::size_t& pieces) {
    constexpr double period = kComparedDashOn + kComparedDashOff;
    double at = 0;  // distance along the contour at the segment's start
    // The dash whose last point ends the previous segment, still running on.
    std::optional<double> open;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point a = points[i], b = points[i + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // Repeated points have no direction and would divide by zero below. The negated test also
        // catches a NaN length.
        if (!(length > 0) || !std::isfinite(length)) continue;
        double t0 = 0, t1 = 1;
        const bool seen = !visible || clipSegment(a, b, *visible, t0, t1);
        // Stays empty for a segment out of sight, so the next visible one starts with a moveTo and
        // no line is drawn across the hidden stretch.
        std::optional<double> nextOpen;
        if (seen) {
            const double from = at + t0 * length, to = at + t1 * length;
            // Starting at the dash under the first visible point skips the hidden ones without
            // walking them: with from = 25 the loop begins at k = 2 and draws 25 to 26.
            for (double k = std::floor(from / period); k * period < to && pieces < kMostDashes; ++k) {
                const double start = std::max(k * period, from);
                const double end = std::min(k * period + kComparedDashOn, to);
                // The visible part can begin in a gap: from = 27 gives start 27 and end 26 for k =
                // 2, so nothing is drawn.
                if (end <= start) continue;
                const double u0 = (start - at) / length, u1 = (end - at) / length;
                const double x0 = a.x + (b.x - a.x) * u0, y0 = a.y + (b.y - a.y) * u0;
                // A dash that runs over a corner goes on as one piece. With a first segment 13
                // long, dash 1 is drawn from 10 to 13, and the next segment continues it to 16
                // instead of starting anew.
                if (open && *open == k && start == at) {
                    out.lineTo(x0, y0);
                } else {
                    out.moveTo(x0, y0);
                    ++pieces;
                }
                out.lineTo(a.x + (b.x - a.x) * u1, a.y + (b.y - a.y) * u1);
                // The dash stays open only if it reaches the segment's true end, not a clipped
                // one, and still has length left.
                if (t1 == 1 && end == at + length && end < k * period + kComparedDashOn) nextOpen = k;
            }
        }
        open = nextOpen;
        // Hidden segments count too, otherwise the dashes would shift as the visible rectangle
        // moves.
        at += length;
    }
}

}  // namespace

vondi::CanvasPath dashedOutline(const vondi::CanvasPath& path, const vondi::CanvasRect* visible) {
    vondi::CanvasPath out;
    std::optional<vondi::CanvasRect> margin;
    // Widened by 3, twice the stroke width, so that a line just outside the rectangle still shows
    // the part of its stroke that reaches in.
    if (visible) margin = visible->inflated(kComparedStrokeWidth * 2);
    std::size_t pieces = 0;
    std::vector<Point> contour;
    const auto flush = [&] {
        // A lone point has no segment to dash and is dropped.
        if (contour.size() >= 2) dashContour(contour, margin ? &*margin : nullptr, out, pieces);
        contour.clear();
    };
    for (const vondi::CanvasPath::Op& op : path.ops()) {
        switch (op.verb) {
            case vondi::CanvasPath::Verb::moveTo:
                flush();
                contour.push_back({op.v[0], op.v[1]});
                break;
            case vondi::CanvasPath::Verb::lineTo: contour.push_back({op.v[0], op.v[1]}); break;
            case vondi::CanvasPath::Verb::close:
                // Repeating the first point turns the closing edge into an ordinary segment, so it
                // gets dashes as well.
                if (!contour.empty()) contour.push_back(contour.front());
                flush();
                break;
            default: break;  // the outline is made of straight lines only
        }
    }
    flush();
    return out;
}

void paintComparedOutline(vondi::MeasurementCanvas& canvas, const vondi::CanvasRect& pageRect,
                          const TakeoffScheduleMark& mark, std::uint32_t errorColor, const vondi::CanvasRect* visible) {
    vondi::CanvasPath path;
    // The bounds start inverted, so the first point sets all four sides.
    double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
    const auto addRing = [&](const TakeoffRing& ring) {
        std::vector<Point> points;
        points.reserve(ring.size());
        for (const vondi::MarkPoint& p : ring) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            // The fraction is held between -4 and 5. On a page 800 wide, x stays within 3200 left
            // of the page's left edge and 4000 right of it.
            const double fx = std::clamp(p.x, -kFarFraction, 1 + kFarFraction);
            const double fy = std::clamp(p.y, -kFarFraction, 1 + kFarFraction);
            points.push_back({pageRect.left + fx * pageRect.width(), pageRect.top + fy * pageRect.height()});
        }
        if (points.size() < 3) return;
        path.moveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
        path.close();
        for (const Point& p : points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    };
    addRing(mark.drawingRing);
    // Without a usable outer ring nothing is painted, not even the holes or the label.
    if (path.empty()) return;
    for (const TakeoffRing& hole : mark.drawingHoles) addRing(hole);

    // 0.08 * 255 is 20.4, rounded to 20, and goes into the top byte as the alpha. The mask drops
    // whatever alpha errorColor had. The even-odd rule then leaves the holes open, as they share
    // the path with the ring.
    const std::uint32_t fill = (static_cast<std::uint32_t>(std::lround(kComparedFillAlpha * 255)) << 24) | (errorColor & 0xFFFFFFu);
    canvas.fillPath(path, fill, vondi::CanvasFillRule::evenOdd);
    vondi::CanvasStroke stroke;
    stroke.color = errorColor;
    stroke.width = kComparedStrokeWidth;
    const vondi::CanvasPath dashes = dashedOutline(path, visible);
    if (!dashes.empty()) canvas.strokePath(dashes, stroke);

    // An outline fallen flat onto a line has no inside to put a label in.
    if (!(left < right) || !(top < bottom)) return;
    char area[64];
    std::snprintf(area, sizeof area, "%.2f", mark.drawingAreaM2);
    const std::string text = std::string("drawing: ") + area + " m²";
    const vondi::CanvasSize size = canvas.measureText(text, 11, 600);
    // This is the middle of the bounding box, which for an L-shaped outline can lie outside the
    // shape.
    const vondi::CanvasRect box = vondi::CanvasRect::fromCenter({(left + right) / 2, (top + bottom) / 2}, size.width, size.height);
    vondi::OverlayLabelChip::paint(canvas, box.inflated(3), errorColor);
    canvas.drawText(text, {.fontSize = 11, .weight = 600, .color = vondi::OverlayLabelChip::textColorFor(errorColor)}, box);
}

// Walks the tree with its own stack rather than by recursion, so deep nesting does not use up the
// call stack. Null items are passed over, and an id used by several items is kept once.
std::set<std::string> usedAnnotationIds(const std::vector<vondi::LineItemPtr>& lineItems) {
    std::set<std::string> ids;
    std::vector<const vondi::LineItem*> stack;
    for (const vondi::LineItemPtr& item : lineItems)
        if (item) stack.push_back(item.get());
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        for (const vondi::MeasurementRef& ref : item->sourceMeasurementRefs()) {
            std::string id = ref.annotationId;
            const auto first = id.find_first_not_of(" \t\n\r");
            if (first == std::string::npos) continue;
            // For " a1 " first is 1 and the last kept character is at 2, so the length is 2 and
            // "a1" remains. The check above has ruled out ids of whitespace only.
            id = id.substr(first, id.find_last_not_of(" \t\n\r") - first + 1);
            ids.insert(std::move(id));
        }
        for (const vondi::LineItemPtr& child : item->childLineItems)
            if (child) stack.push_back(child.get());
    }
    return ids;
}

}  // namespace quillory
