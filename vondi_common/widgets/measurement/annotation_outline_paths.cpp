/*
 * Turns a mark's stored geometry into canvas paths that can be stroked, filled or measured for
 * bounds. Positions stored in metadata are fractions of the page and pass through one mapping that
 * scales and bounds them, while the point lists handed in are used directly as canvas positions.
 * An outline is looked for first in the stored curve operations, then for freeform marks in the
 * line and arc pieces, and last in the plain points. A stored form that cannot be drawn in full
 * yields nullopt, so the caller moves on to the next. The functions keep no state between calls.
 */
#include "vondi_common/widgets/measurement/annotation_outline_paths.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vondi::annotation_outline {

namespace {

// Canvas units along the line: 7 drawn, then 5 left open, which makes the period of 12.
constexpr double kDash = 7;
constexpr double kDashPeriod = 12;
// Open ends closer than this on screen read as a closed outline.
constexpr double kEncloseDistance = 30;
// Kappa of a cubic quarter circle.
constexpr double kKappa = 0.5522847498307936;

// Scales page fractions to canvas units: on a page with left 100 and width 800, x = 0.25 lands at
// 300. Fractions outside 0 to 1 are allowed and land off the page, up to the clamp's margin.
// Non-finite input comes out non-finite, so callers test the result.
CanvasPoint mapped(const MarkPoint& p, const CanvasRect& page) {
    return clampToPage({page.left + p.x * page.width(), page.top + p.y * page.height()}, page);
}

double distance(CanvasPoint a, CanvasPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool finite(CanvasPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

const FreeformAnnotation* asFreeform(const Annotation& mark) {
    return dynamic_cast<const FreeformAnnotation*>(&mark);
}

bool isText(const Annotation& mark) { return metadataText(mark.metadata, "type") == "text"; }

// Adds four cubic quarter arcs, starting at the rightmost point. The corners may come in either
// order, since the radii use absolute differences. For (0,0) and (200,100) the centre is (100,50),
// the radii are 100 and 50, and the control points sit about 55.2 and 27.6 from the axes.
void addOval(CanvasPath& path, CanvasPoint a, CanvasPoint b) {
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2;
    const double kx = rx * kKappa, ky = ry * kKappa;
    path.moveTo(cx + rx, cy);
    path.curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    path.curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    path.curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    path.curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path.close();
}

// Sorts the coordinates so that a shape dragged up or to the left still gives left <= right and
// top <= bottom.
CanvasRect spanned(CanvasPoint a, CanvasPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// "holes" as stored: rings of {"x", "y"} maps, other entries skipped.
std::vector<std::vector<CanvasPoint>> holeRings(const Json& metadata, const CanvasRect& page) {
    std::vector<std::vector<CanvasPoint>> rings;
    const Json* holes = metadata.is_object() ? metadata.findMember("holes") : nullptr;
    if (!holes || !holes->is_array()) return rings;
    auto coordinate = [](const Json& point, std::string_view key) {
        const Json* v = point.findMember(key);
        // An absent or non-numeric coordinate counts as 0, so the point stays in the ring at the
        // page's left or top edge.
        return v && v->is_number() ? v->get<double>() : 0.0;
    };
    for (const Json& ring : *holes) {
        if (!ring.is_array()) continue;
        std::vector<CanvasPoint> points;
        for (const Json& point : ring) {
            if (!point.is_object()) continue;
            const CanvasPoint p = mapped({coordinate(point, "x"), coordinate(point, "y")}, page);
            if (!finite(p)) {
                // One non-finite point discards the whole ring, because leaving out just that
                // point would change the hole's shape. The cleared list then fails the size test
                // below.
                points.clear();
                break;
            }
            points.push_back(p);
        }
        // Fewer than three points enclose no area.
        if (points.size() >= 3) rings.push_back(std::move(points));
    }
    return rings;
}


}  // namespace

CanvasPath rectanglePath(CanvasPoint a, CanvasPoint b) {
    CanvasPath path;
    path.addRect(spanned(a, b));
    return path;
}

CanvasPath ovalPath(CanvasPoint a, CanvasPoint b) {
    CanvasPath path;
    addOval(path, a, b);
    return path;
}

std::uint32_t withAlpha(std::uint32_t color, double alpha) {
    // Replaces the alpha in the top byte and leaves the other three alone; the colour's former
    // alpha is not multiplied in. An alpha of 0.55 gives 140.25, rounded to 140 (0x8C).
    return (color & 0x00FFFFFFu) | (static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)) << 24);
}

std::string metadataText(const Json& metadata, std::string_view key) {
    const Json* v = metadata.is_object() ? metadata.findMember(key) : nullptr;
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool allFinite(const std::vector<CanvasPoint>& points) {
    return std::all_of(points.begin(), points.end(), finite);
}

// Liang-Barsky clipping: returns the part of the segment inside r as fractions of its length, or
// nullopt if it misses. From (0,5) to (100,5) against x 20 to 60 and y 0 to 10, the left edge
// raises t0 to 0.2 and the right edge lowers t1 to 0.6.
std::optional<std::pair<double, double>> clipSegment(CanvasPoint a, CanvasPoint b, const CanvasRect& r) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is either wholly on the outer side, a miss, or not
        // limited by the edge at all. Skipping here also avoids dividing by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment is heading inward across this edge, so t is an entry and
        // the latest entry counts; otherwise it is an exit and the earliest counts.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{t0, t1};
}

// Bounds a position to the page grown on each side by four times its longer side plus 10000: 14000
// for a page of 800 by 1000. Each axis is held separately, so a point beyond the bound may change
// direction as seen from the page.
CanvasPoint clampToPage(CanvasPoint p, const CanvasRect& page) {
    // Far outside any visible part of the page, well inside cairo's range.
    const double margin = 4 * std::max(std::abs(page.width()), std::abs(page.height())) + 10000;
    const CanvasRect bound = page.inflated(margin);
    // Values that are not finite stay so, for the callers to refuse.
    auto hold = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : v; };
    return {hold(p.x, bound.left, bound.right), hold(p.y, bound.top, bound.bottom)};
}

// The gap between the ends is measured in canvas units, so the same unflagged stroke can count as
// closed when the page is drawn small and open when it is drawn large. Three points are needed for
// that test, but not for a mark flagged closed or typed "polygon".
bool freeformEncloses(const Annotation& mark, const std::vector<CanvasPoint>& points) {
    const FreeformAnnotation* freeform = asFreeform(mark);
    if (!freeform) return false;
    if (freeform->isClosed || metadataText(mark.metadata, "type") == "polygon") return true;
    return points.size() > 2 && distance(points.front(), points.back()) < kEncloseDistance;
}

CanvasPath freeformPath(const std::vector<CanvasPoint>& points, bool closed) {
    CanvasPath path;
    if (points.empty()) return path;
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    if (closed) path.close();
    return path;
}

// All or nothing: an operation that cannot be drawn gives nullopt instead of a partial outline,
// and callers fall back to other geometry.
std::optional<CanvasPath> curveOutlinePath(const Annotation& mark, const CanvasRect& page) {
    const std::vector<TracedRegionCurveOp> ops = readOrNothing([&] { return annotationCurveOps(mark.metadata); });
    if (ops.empty()) return std::nullopt;
    // The reader gives a curve's absent control points as 0; which ones were
    // stored is read from the stored elements, one per operation.
    std::vector<bool> controlsStored;
    for (const Json& element : mark.metadata["curves"]) {
        if (!element.is_object()) continue;
        auto stored = [&](std::string_view key) {
            const Json* v = element.findMember(key);
            return v && !v->is_null();
        };
        // One stored coordinate is enough for a control point, the other then being a real 0 as
        // read. Both control points must be present in this sense for the curve to be used.
        controlsStored.push_back((stored("ctrl1X") || stored("ctrl1Y")) && (stored("ctrl2X") || stored("ctrl2Y")));
    }
    // The flags are looked up below by operation index, so the two lists have to match one to one.
    if (controlsStored.size() != ops.size()) return std::nullopt;
    CanvasPath path;
    bool started = false;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const TracedRegionCurveOp& op = ops[i];
        const CanvasPoint p = mapped(op.point, page);
        if (op.kind == "moveto") {
            if (!finite(p)) return std::nullopt;
            path.moveTo(p.x, p.y);
            started = true;
        } else if (op.kind == "lineto") {
            if (!started || !finite(p)) return std::nullopt;
            path.lineTo(p.x, p.y);
        } else if (op.kind == "curveto") {
            if (!started || !op.ctrl1 || !op.ctrl2 || !controlsStored[i]) return std::nullopt;
            const CanvasPoint c1 = mapped(*op.ctrl1, page), c2 = mapped(*op.ctrl2, page);
            if (!finite(p) || !finite(c1) || !finite(c2)) return std::nullopt;
            path.curveTo(c1.x, c1.y, c2.x, c2.y, p.x, p.y);
        } else if (op.kind == "close") {
            // A close before any moveto has nothing to act on and is passed over.
            if (started) path.close();
        }
    }
    if (!started) return std::nullopt;
    // The outline is closed even when no close operation is stored, since it also serves as a fill
    // region.
    path.close();
    return path;
}

// Uses the stored pieces only if they still agree with the points: the chain has to start at the
// first point and end at the last, or back at the first for a closed outline. Otherwise nullopt
// lets the caller draw the points.
std::optional<CanvasPath> piecesPath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                     const CanvasRect& page, bool closed) {
    if (points.size() < 2) return std::nullopt;
    const std::vector<AnnotationPiece> pieces = readOrNothing([&] { return annotationPieces(mark.metadata); });
    if (pieces.empty()) return std::nullopt;
    // A thousandth of the longer page side: 1 unit on a page of 800 by 1000.
    const double tolerance = 0.001 * std::max(std::abs(page.width()), std::abs(page.height()));
    const CanvasPoint first = mapped(pieces.front().start, page);
    const CanvasPoint last = mapped(pieces.back().end, page);
    if (!finite(first) || !finite(last)) return std::nullopt;
    // Written as a negated <= so that a NaN distance is refused too; a plain > would let it pass.
    if (!(distance(first, points.front()) <= tolerance)) return std::nullopt;
    if (!(distance(last, points.back()) <= tolerance)) {
        if (!closed || !(distance(last, points.front()) <= tolerance)) return std::nullopt;
    }
    CanvasPath path;
    path.moveTo(first.x, first.y);
    for (const AnnotationPiece& piece : pieces) {
        const CanvasPoint end = mapped(piece.end, page);
        if (!finite(end)) return std::nullopt;
        if (!piece.isArc) {
            // A line needs only its end, as it continues from wherever the previous piece left the
            // current point.
            path.lineTo(end.x, end.y);
            continue;
        }
        if (!piece.centre) return std::nullopt;
        const CanvasPoint centre = mapped(*piece.centre, page);
        const CanvasPoint start = mapped(piece.start, page);
        // The radius is taken after mapping, from the start point, so the arc begins exactly
        // there. Its far end follows from the sweep; the stored end is only checked for being
        // finite.
        const double radius = distance(start, centre);
        if (!finite(centre) || !finite(start) || !(radius > 0) || !std::isfinite(radius)) return std::nullopt;
        const double from = std::atan2(start.y - centre.y, start.x - centre.x);
        double sweep = piece.sweepDegrees * std::numbers::pi / 180;
        if (!std::isfinite(sweep)) return std::nullopt;
        // Turns past the first retrace the same circle, and cairo would trace
        // every one of them: a stored sweep of 1e12 degrees never finishes.
        constexpr double kTurn = 2 * std::numbers::pi;
        // Keeps one full turn plus the remainder, with the sign: 1000 degrees becomes 360 + 280 =
        // 640, which ends at the same angle. Sweeps of up to two turns are left as they are.
        if (std::abs(sweep) > 2 * kTurn) sweep = std::copysign(kTurn + std::fmod(std::abs(sweep), kTurn), sweep);
        // The arc verbs join the current point with a line, not a jump.
        path.arc(centre.x, centre.y, radius, from, from + sweep, sweep < 0);
    }
    if (closed) path.close();
    return path;
}

std::optional<CanvasPath> drawnOutlinePath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                           const CanvasRect& page, bool closed) {
    // Returning nullopt makes the caller draw this type from its points, whatever curves or pieces
    // its metadata holds.
    if (metadataText(mark.metadata, "type") == "frameMember") return std::nullopt;
    if (auto curve = curveOutlinePath(mark, page)) return curve;
    return piecesPath(mark, points, page, closed);
}

// Only ever grows the rectangle, so it must start from a real position; starting from zeros would
// pull the origin into the bounds.
void extendBounds(CanvasRect& bounds, CanvasPoint p) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.right = std::max(bounds.right, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.bottom = std::max(bounds.bottom, p.y);
}

void extendBounds(CanvasRect& bounds, const CanvasPath& path) {
    for (const CanvasPath::Op& op : path.ops()) {
        const double* v = op.v;
        switch (op.verb) {
            case CanvasPath::Verb::moveTo:
            case CanvasPath::Verb::lineTo: extendBounds(bounds, {v[0], v[1]}); break;
            case CanvasPath::Verb::curveTo:
                // Control points are included as if they were on the curve. A cubic lies within
                // the hull of its four points, so the bounds may be too large but never cut the
                // curve.
                for (int i = 0; i < 6; i += 2) extendBounds(bounds, {v[i], v[i + 1]});
                break;
            case CanvasPath::Verb::arc:
            case CanvasPath::Verb::arcNegative: {
                // Takes the full circle whatever the angles: a quarter arc of radius 10 around
                // (50,50) still extends the bounds to 40 and 60 on both axes.
                const double r = std::fabs(v[2]);
                extendBounds(bounds, {v[0] - r, v[1] - r});
                extendBounds(bounds, {v[0] + r, v[1] + r});
                break;
            }
            case CanvasPath::Verb::close: break;
        }
    }
}

std::optional<FillRegion> regionPath(const Annotation& mark, const std::vector<CanvasPoint>& points,
                                     const CanvasRect& page) {
    // Tried before the points are checked, because the curve does not depend on them.
    if (auto curve = curveOutlinePath(mark, page)) return FillRegion{std::move(*curve)};
    if (!allFinite(points)) return std::nullopt;
    const bool enclosingFreeform =
        asFreeform(mark) && !isText(mark) && points.size() > 2 && freeformEncloses(mark, points);
    if (enclosingFreeform) {
        if (auto pieces = piecesPath(mark, points, page, true)) return FillRegion{std::move(*pieces)};
    }
    if (points.size() > 3 && dynamic_cast<const RectangleAnnotation*>(&mark)) {
        CanvasPath path;
        // Points 0 and 3 are used as opposite corners, in any order.
        path.addRect(spanned(points[0], points[3]));
        return FillRegion{std::move(path)};
    }
    if (points.size() > 3 && dynamic_cast<const OvalAnnotation*>(&mark)) {
        CanvasPath path;
        addOval(path, points[0], points[3]);
        return FillRegion{std::move(path)};
    }
    if (enclosingFreeform) {
        // With even-odd filling a ring inside the outline is crossed a second time and stays
        // empty, whichever way either of them was drawn.
        FillRegion region{freeformPath(points, true), CanvasFillRule::evenOdd};
        for (const std::vector<CanvasPoint>& ring : holeRings(mark.metadata, page)) {
            const CanvasPath hole = freeformPath(ring, true);
            for (const CanvasPath::Op& op : hole.ops()) {
                if (op.verb == CanvasPath::Verb::moveTo) region.path.moveTo(op.v[0], op.v[1]);
                else if (op.verb == CanvasPath::Verb::lineTo) region.path.lineTo(op.v[0], op.v[1]);
                else region.path.close();
            }
        }
        return region;
    }
    return std::nullopt;
}

void drawAnnotationPath(MeasurementCanvas& canvas, const Annotation& mark, const std::vector<CanvasPoint>& points,
                        const CanvasStroke& paint, const CanvasRect& page) {
    // Here non-finite points stop the drawing even if a stored curve exists, unlike in regionPath.
    if (!allFinite(points)) return;
    if (asFreeform(mark)) {
        if (points.empty()) return;
        const bool closed = freeformEncloses(mark, points);
        std::optional<CanvasPath> path = drawnOutlinePath(mark, points, page, closed);
        canvas.strokePath(path ? *path : freeformPath(points, closed), paint);
        return;
    }
    if (auto curve = curveOutlinePath(mark, page)) {
        canvas.strokePath(*curve, paint);
        return;
    }
    CanvasPath path;
    if (points.size() > 3 && dynamic_cast<const RectangleAnnotation*>(&mark)) {
        path.addRect(spanned(points[0], points[3]));
    } else if (points.size() > 3 && dynamic_cast<const OvalAnnotation*>(&mark)) {
        addOval(path, points[0], points[3]);
    } else if (points.size() > 1 && dynamic_cast<const LinearAnnotation*>(&mark)) {
        path.moveTo(points[0].x, points[0].y);
        path.lineTo(points[1].x, points[1].y);
    } else {
        return;
    }
    canvas.strokePath(path, paint);
}

// Lays the dashes out as separate segments of one path, so that with a clip only those near it are
// built, however long the line is. Offsets count from start, which keeps the pattern in place when
// the clip moves.
void drawDashedLine(MeasurementCanvas& canvas, CanvasPoint start, CanvasPoint end, const CanvasStroke& paint,
                    const std::optional<CanvasRect>& clip) {
    if (!finite(start) || !finite(end)) return;
    const double length = distance(start, end);
    if (!(length > 0) || !std::isfinite(length)) return;
    double from = 0, to = length;
    if (clip) {
        // Grown so that a round cap just outside still shows.
        const auto part = clipSegment(start, end, clip->inflated(paint.width + kDashPeriod));
        if (!part) return;
        from = part->first * length;
        to = part->second * length;
    }
    const double ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
    CanvasPath path;
    // The first dash that reaches into [from, to].
    double offset = std::max(0.0, std::floor((from - kDash) / kDashPeriod)) * kDashPeriod;
    for (; offset < length && offset <= to; offset += kDashPeriod) {
        // The last dash is cut at the line's end: a length of 15 gives 0 to 7 and 12 to 15.
        const double stop = std::min(offset + kDash, length);
        // The first offset may belong to a dash that ends before the visible part. With from = 100
        // the loop starts at 84, skips 84 to 91, and draws from 96 to 103.
        if (stop < from) continue;
        path.moveTo(start.x + ux * offset, start.y + uy * offset);
        path.lineTo(start.x + ux * stop, start.y + uy * stop);
    }
    if (!path.empty()) canvas.strokePath(path, paint);
}

void drawSoftEdges(MeasurementCanvas& canvas, const Annotation& mark, const std::vector<CanvasPoint>& points,
                   const CanvasStroke& paint, const std::optional<CanvasRect>& clip) {
    const std::vector<std::string> fits = readOrNothing([&] { return annotationEdgeFits(mark.metadata); });
    const std::size_t n = points.size();
    // Fit i describes the edge from point i to the next, the last one running back to point 0, so
    // the counts must be equal. Two points or fewer form no outline.
    if (fits.empty() || fits.size() != n || n <= 2) return;
    CanvasStroke soft = paint;
    soft.color = withAlpha(paint.color, 0.55);
    soft.width = 2.2 * paint.width;
    soft.cap = CanvasLineCap::round;
    soft.join = CanvasLineJoin::round;
    // The dashes come from drawDashedLine as geometry; a dash pattern in the stroke would break
    // them up again.
    soft.dash.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (fits[i] == "ink") continue;
        drawDashedLine(canvas, points[i], points[(i + 1) % n], soft, clip);
    }
}

void drawTextAnnotation(MeasurementCanvas& canvas, std::string_view text, CanvasPoint anchor, std::uint32_t color) {
    if (!finite(anchor)) return;
    constexpr double kFontSize = 16;
    constexpr int kWeight = 700;
    // The line views below point into this string, so it has to outlive them.
    const std::string valid = validUtf8Text(text);
    std::vector<std::string_view> lines;
    std::string_view rest = valid;
    // At most two lines are kept: "a\nb\nc" shows a and b. Empty text still gives one empty line,
    // so the chip is painted anyway.
    while (lines.size() < 2) {
        const std::size_t cut = rest.find('\n');
        lines.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    std::vector<CanvasSize> sizes;
    double longest = 0, height = 0;
    for (std::string_view line : lines) {
        sizes.push_back(canvas.measureText(line, kFontSize, kWeight));
        longest = std::max(longest, sizes.back().width);
        height += sizes.back().height;
    }
    // Painted before the text so that it lies behind it, with 16 added to the width and 6 to the
    // height as padding.
    OverlayLabelChip::paint(canvas, CanvasRect::fromCenter(anchor, longest + 16, height + 6), color);
    const CanvasTextStyle style{kFontSize, kWeight, OverlayLabelChip::textColorFor(color)};
    double top = anchor.y - height / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line gets a box as wide as the longest one, and the boxes are stacked so that the
        // block is centred on the anchor.
        const CanvasRect box{anchor.x - longest / 2, top, anchor.x + longest / 2, top + sizes[i].height};
        canvas.drawText(lines[i], style, box);
        top += sizes[i].height;
    }
}

}  // namespace vondi::annotation_outline
