#include "vondi_common/widgets/measurement/annotation_outline_paths.h"

#include "testing/recording_canvas.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace vondi::mark_outlines_test {
namespace {

using testing_support::RecordingCanvas;
using Verb = CanvasPath::Verb;
namespace outline = annotation_outline;

// A 1000 × 500 px page at the origin: fractions read as x / 1000, y / 500.
const CanvasRect kPage{0, 0, 1000, 500};
constexpr std::uint32_t kRed = 0xFFE11D48u;

std::shared_ptr<FreeformAnnotation> freeform(Json metadata = Json::object(), bool closed = false) {
    auto mark = std::make_shared<FreeformAnnotation>("m", AnnotationPaint{kRed, 2}, std::vector<MarkPoint>{},
                                                     AnnotationType::freeform);
    mark->metadata = std::move(metadata);
    mark->isClosed = closed;
    return mark;
}

std::vector<Verb> verbs(const CanvasPath& path) {
    std::vector<Verb> out;
    for (const CanvasPath::Op& op : path.ops()) out.push_back(op.verb);
    return out;
}

Json piece(double sx, double sy, double ex, double ey) {
    return Json::object({{"kind", "line"}, {"start", Json::array({sx, sy})}, {"end", Json::array({ex, ey})}});
}

Json arcPiece(double sx, double sy, double ex, double ey, double cx, double cy, double sweep) {
    return Json::object({{"kind", "arc"},
                         {"start", Json::array({sx, sy})},
                         {"end", Json::array({ex, ey})},
                         {"centre", Json::array({cx, cy})},
                         {"sweep_degrees", sweep}});
}

TEST(MarkOutlines, FreeformEnclosing) {
    const struct {
        const char* what;
        std::vector<CanvasPoint> points;
        Json metadata;
        bool closed;
        bool encloses;
    } cases[] = {
        {"3 points, ends 29 px apart", {{0, 0}, {100, 50}, {29, 0}}, Json::object(), false, true},
        {"3 points, ends 30 px apart", {{0, 0}, {100, 50}, {30, 0}}, Json::object(), false, false},
        {"the same mark at twice the zoom", {{0, 0}, {200, 100}, {58, 0}}, Json::object(), false, false},
        {"2 points with ends together", {{0, 0}, {1, 0}}, Json::object(), false, false},
        {"2 points, closed", {{0, 0}, {100, 0}}, Json::object(), true, true},
        {"2 points of type polygon", {{0, 0}, {100, 0}}, Json::object({{"type", "polygon"}}), false, true},
        {"a type that is not a text", {{0, 0}, {100, 0}}, Json::object({{"type", 3}}), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outline::freeformEncloses(*freeform(c.metadata, c.closed), c.points), c.encloses) << c.what;
    }
    const RectangleAnnotation rect("r", {}, {0, 0, 1, 1}, AnnotationType::rectangle);
    EXPECT_FALSE(outline::freeformEncloses(rect, {{0, 0}, {1, 0}, {0, 0}}));
}

TEST(MarkOutlines, PiecesOutline) {
    // Screen points of a square 100..200 px; fractions at x / 1000, y / 500. The
    // tolerance is 0.1 % of 1000 px: 1 px.
    const std::vector<CanvasPoint> square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const Json squarePieces = Json::array({piece(0.1, 0.2, 0.2, 0.2), piece(0.2, 0.2, 0.2, 0.4),
                                           piece(0.2, 0.4, 0.1, 0.4), piece(0.1, 0.4, 0.1, 0.2)});
    const struct {
        const char* what;
        Json pieces;
        bool closed;
        std::optional<std::vector<Verb>> verbs;
    } cases[] = {
        {"closed, the last piece back at the first point", squarePieces, true,
         std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::close}},
        {"open, the last piece ends away from the last point", squarePieces, false, std::nullopt},
        {"first start 0.9 px away", Json::array({piece(0.1009, 0.2, 0.2, 0.2), piece(0.2, 0.2, 0.1, 0.4)}), false,
         std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo}},
        {"first start 1.5 px away", Json::array({piece(0.1015, 0.2, 0.2, 0.2), piece(0.2, 0.2, 0.1, 0.4)}), false,
         std::nullopt},
        {"an arc whose start is its centre",
         Json::array({piece(0.1, 0.2, 0.2, 0.2), arcPiece(0.2, 0.2, 0.1, 0.4, 0.2, 0.2, 90)}), false, std::nullopt},
        {"no pieces", Json::array(), true, std::nullopt},
        {"pieces of the wrong type", Json("pieces"), true, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<CanvasPoint> points = square;
        if (!c.closed) points = {{100, 100}, {200, 100}, {100, 200}};
        const auto path = outline::piecesPath(*freeform(Json::object({{"pieces", c.pieces}})), points, kPage, c.closed);
        ASSERT_EQ(path.has_value(), c.verbs.has_value()) << c.what;
        if (path) EXPECT_EQ(verbs(*path), *c.verbs) << c.what;
    }
}

TEST(MarkOutlines, ArcPiecesTurnWithTheirSweep) {
    // A half circle from (100, 100) around (200, 100) to (300, 100).
    const struct {
        const char* what;
        double sweep;
        Verb verb;
        int inkedRow;
    } cases[] = {
        {"positive sweep: clockwise, over the top on screen", 180, Verb::arc, 0},
        {"negative sweep: counter-clockwise, under it", -180, Verb::arcNegative, 200},
    };
    for (const auto& c : cases) {
        auto mark = freeform(Json::object({{"pieces", Json::array({arcPiece(0.1, 0.2, 0.3, 0.2, 0.2, 0.2, c.sweep)})}}));
        const auto path = outline::piecesPath(*mark, {{100, 100}, {300, 100}}, kPage, false);
        ASSERT_TRUE(path) << c.what;
        ASSERT_EQ(path->ops().size(), 2u) << c.what;
        const CanvasPath::Op& arc = path->ops()[1];
        EXPECT_EQ(arc.verb, c.verb) << c.what;
        EXPECT_DOUBLE_EQ(arc.v[2], 100) << c.what;
        EXPECT_NEAR(arc.v[3], std::numbers::pi, 1e-12) << c.what;
        EXPECT_NEAR(arc.v[4], std::numbers::pi + c.sweep * std::numbers::pi / 180, 1e-12) << c.what;

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 220);
        cairo_t* cr = cairo_create(surface);
        {
            CairoMeasurementCanvas canvas(cr);
            canvas.strokePath(*path, {.color = 0xFF000000u, .width = 4});
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto alphaAt = [&](int x, int y) { return data[y * stride + x * 4 + 3]; };
        // The top of the circle is row 0, its bottom row 200.
        EXPECT_GT(alphaAt(200, c.inkedRow + (c.inkedRow ? -1 : 1)), 0) << c.what;
        EXPECT_EQ(alphaAt(200, c.inkedRow ? 1 : 199), 0) << c.what;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Stored sweeps of many turns draw one turn and end where they would.
    for (double degrees : {810.0, -810.0, 1e12, -1e300}) {
        auto mark = freeform(Json::object({{"pieces", Json::array({arcPiece(0.1, 0.2, 0.3, 0.2, 0.2, 0.2, degrees)})}}));
        const auto path = outline::piecesPath(*mark, {{100, 100}, {300, 100}}, kPage, false);
        ASSERT_TRUE(path) << degrees;
        const CanvasPath::Op& arc = path->ops()[1];
        const double span = arc.v[4] - arc.v[3], turn = 2 * std::numbers::pi;
        EXPECT_EQ(arc.verb, degrees > 0 ? Verb::arc : Verb::arcNegative) << degrees;
        EXPECT_GE(std::abs(span), turn) << degrees;
        EXPECT_LE(std::abs(span), 2 * turn) << degrees;
        if (std::abs(degrees) < 1e6) {
            EXPECT_NEAR(std::remainder(span - degrees * std::numbers::pi / 180, turn), 0, 1e-9) << degrees;
        }
    }
}

Json op(const char* kind, double x, double y) { return Json::object({{"kind", kind}, {"x", x}, {"y", y}}); }

TEST(MarkOutlines, CurveOutline) {
    const Json curveto = Json::object(
        {{"kind", "curveto"}, {"x", 0.5}, {"y", 0.5}, {"ctrl1X", 0.1}, {"ctrl1Y", 0.1}, {"ctrl2X", 0.2}, {"ctrl2Y", 0.2}});
    const Json curvetoWithoutControls = Json::object({{"kind", "curveto"}, {"x", 0.5}, {"y", 0.5}});
    const struct {
        const char* what;
        Json curves;
        std::optional<std::vector<Verb>> verbs;
    } cases[] = {
        {"move, line, curve", Json::array({op("moveto", 0, 0), op("lineto", 0.1, 0), curveto}),
         std::vector{Verb::moveTo, Verb::lineTo, Verb::curveTo, Verb::close}},
        {"starting with lineto", Json::array({op("lineto", 0.1, 0), op("moveto", 0, 0)}), std::nullopt},
        {"an unknown kind in the middle is skipped",
         Json::array({op("moveto", 0, 0), op("arcto", 0.3, 0.3), op("lineto", 0.1, 0)}),
         std::vector{Verb::moveTo, Verb::lineTo, Verb::close}},
        {"curveto without control points",
         Json::array({op("moveto", 0, 0), op("lineto", 0.1, 0), curvetoWithoutControls}), std::nullopt},
        {"only unknown kinds", Json::array({op("arcto", 0.3, 0.3)}), std::nullopt},
        {"a coordinate of the wrong type", Json::array({Json::object({{"kind", "moveto"}, {"x", "left"}})}),
         std::nullopt},
        {"a point that maps beyond the double range", Json::array({op("moveto", 0, 0), op("lineto", 1e308, 0)}),
         std::nullopt},
        {"a far point is held near the page", Json::array({op("moveto", 0, 0), op("lineto", 1e200, 0)}),
         std::vector{Verb::moveTo, Verb::lineTo, Verb::close}},
    };
    for (const auto& c : cases) {
        const auto path = outline::curveOutlinePath(*freeform(Json::object({{"curves", c.curves}})), kPage);
        ASSERT_EQ(path.has_value(), c.verbs.has_value()) << c.what;
        if (path) EXPECT_EQ(verbs(*path), *c.verbs) << c.what;
    }
    // Points are mapped into the page rectangle.
    const auto path = outline::curveOutlinePath(
        *freeform(Json::object({{"curves", Json::array({op("moveto", 0.5, 0.5), curveto})}})), {10, 20, 1010, 520});
    ASSERT_TRUE(path);
    EXPECT_EQ(path->ops()[0].v[0], 510);
    EXPECT_EQ(path->ops()[0].v[1], 270);
    EXPECT_EQ(path->ops()[1].v[0], 110);
}

TEST(MarkOutlines, FillRegion) {
    const std::vector<CanvasPoint> square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const Json squarePieces = Json::array({piece(0.1, 0.2, 0.2, 0.2), piece(0.2, 0.2, 0.2, 0.4),
                                           piece(0.2, 0.4, 0.1, 0.4), piece(0.1, 0.4, 0.1, 0.2)});
    const Json curves = Json::array({op("moveto", 0.1, 0.2), op("lineto", 0.2, 0.2), op("lineto", 0.2, 0.4)});
    auto ring = [](std::vector<std::pair<double, double>> points) {
        Json out = Json::array();
        for (auto [x, y] : points) out.push_back(Json::object({{"x", x}, {"y", y}}));
        return out;
    };
    const Json triangleHole = ring({{0.12, 0.22}, {0.15, 0.22}, {0.15, 0.25}});
    const Json twoPointHole = ring({{0.12, 0.22}, {0.15, 0.22}});
    const Json holes = Json::array({triangleHole, twoPointHole, "skipped"});
    const RectangleAnnotation rect("r", {}, {0, 0, 1, 1}, AnnotationType::rectangle);
    const OvalAnnotation oval("o", {}, {0, 0, 1, 1}, AnnotationType::oval);

    auto closedWith = [](Json metadata) { return freeform(std::move(metadata), true); };
    struct Case {
        const char* what;
        std::shared_ptr<const Annotation> mark;
        std::vector<CanvasPoint> points;
        std::optional<std::vector<Verb>> verbs;
        CanvasFillRule rule;
    };
    const std::vector<Verb> poly{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::close};
    const std::vector<Verb> triangleOps{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::close};
    std::vector<Verb> polyWithHole = poly;
    polyWithHole.insert(polyWithHole.end(), triangleOps.begin(), triangleOps.end());
    auto withCurves = std::make_shared<RectangleAnnotation>(rect);
    withCurves->metadata = Json::object({{"curves", curves}});
    const Case cases[] = {
        {"curves win on any class", withCurves, square, std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::close},
         CanvasFillRule::nonZero},
        {"curves win over pieces", closedWith(Json::object({{"curves", curves}, {"pieces", squarePieces}})), square,
         std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::close}, CanvasFillRule::nonZero},
        {"pieces, holes not cut", closedWith(Json::object({{"pieces", squarePieces}, {"holes", holes}})), square,
         std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::close},
         CanvasFillRule::nonZero},
        {"pieces serve frame members", closedWith(Json::object({{"pieces", squarePieces}, {"type", "frameMember"}})),
         square, std::vector{Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::close},
         CanvasFillRule::nonZero},
        {"polyline with its 3-point hole; the 2-point one ignored", closedWith(Json::object({{"holes", holes}})),
         square, polyWithHole, CanvasFillRule::evenOdd},
        {"a text mark has no region", closedWith(Json::object({{"type", "text"}})), square, std::nullopt,
         CanvasFillRule::nonZero},
        {"an open line has no region", freeform(), {{0, 0}, {100, 0}, {200, 0}}, std::nullopt, CanvasFillRule::nonZero},
        {"a rectangle", std::make_shared<RectangleAnnotation>(rect), square, std::vector{Verb::moveTo, Verb::lineTo,
         Verb::lineTo, Verb::lineTo, Verb::close}, CanvasFillRule::nonZero},
        {"a rectangle of 3 points", std::make_shared<RectangleAnnotation>(rect), {{0, 0}, {1, 0}, {1, 1}}, std::nullopt,
         CanvasFillRule::nonZero},
        {"an oval", std::make_shared<OvalAnnotation>(oval), square,
         std::vector{Verb::moveTo, Verb::curveTo, Verb::curveTo, Verb::curveTo, Verb::curveTo, Verb::close},
         CanvasFillRule::nonZero},
        {"points that are not finite", closedWith(Json::object()), {{0, 0}, {NAN, 0}, {1, 1}}, std::nullopt,
         CanvasFillRule::nonZero},
    };
    for (const Case& c : cases) {
        const auto region = outline::regionPath(*c.mark, c.points, kPage);
        ASSERT_EQ(region.has_value(), c.verbs.has_value()) << c.what;
        if (!region) continue;
        EXPECT_EQ(verbs(region->path), *c.verbs) << c.what;
        EXPECT_EQ(region->rule, c.rule) << c.what;
    }
}

TEST(MarkOutlines, HaloOutlines) {
    const CanvasStroke halo{.color = 0x73FFFFFFu, .width = 8.5, .cap = CanvasLineCap::round};
    LinearAnnotation boundary("b", {}, {0, 0}, {1, 0}, AnnotationType::line);
    boundary.metadata = Json::object({{"type", "boundary"}});
    const RectangleAnnotation rect("r", {}, {0, 0, 1, 1}, AnnotationType::rectangle);
    const auto open = freeform();
    const struct {
        const char* what;
        const Annotation* mark;
        std::vector<CanvasPoint> points;
        std::vector<Verb> verbs;
    } cases[] = {
        {"a boundary line: one solid stroke", &boundary, {{0, 0}, {300, 0}}, {Verb::moveTo, Verb::lineTo}},
        {"a rectangle", &rect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {Verb::moveTo, Verb::lineTo, Verb::lineTo, Verb::lineTo, Verb::close}},
        {"an open freeform", open.get(), {{0, 0}, {100, 0}, {200, 50}}, {Verb::moveTo, Verb::lineTo, Verb::lineTo}},
        {"a line of one point", &boundary, {{0, 0}}, {}},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        outline::drawAnnotationPath(canvas, *c.mark, c.points, halo, kPage);
        if (c.verbs.empty()) {
            EXPECT_TRUE(canvas.strokes().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(canvas.strokes().size(), 1u) << c.what;
        EXPECT_EQ(verbs(canvas.strokes()[0].path), c.verbs) << c.what;
        EXPECT_EQ(canvas.strokes()[0].stroke, halo) << c.what;
    }
}

// Each dash of the recorded strokes as (from, to) along the x axis.
std::vector<std::pair<double, double>> dashesAlongX(const RecordingCanvas& canvas) {
    std::vector<std::pair<double, double>> out;
    for (const RecordingCanvas::Stroke& stroke : canvas.strokes()) {
        const auto& ops = stroke.path.ops();
        for (std::size_t i = 0; i + 1 < ops.size(); i += 2) out.push_back({ops[i].v[0], ops[i + 1].v[0]});
    }
    return out;
}

TEST(MarkOutlines, DashedLines) {
    using Dashes = std::vector<std::pair<double, double>>;
    const struct {
        const char* what;
        CanvasPoint end;
        std::optional<CanvasRect> clip;
        Dashes dashes;
    } cases[] = {
        {"30 px", {30, 0}, std::nullopt, {{0, 7}, {12, 19}, {24, 30}}},
        {"length 0", {0, 0}, std::nullopt, {}},
        {"not finite", {INFINITY, 0}, std::nullopt, {}},
        {"NaN", {NAN, 0}, std::nullopt, {}},
        {"a million px, clipped: only the dashes near the clip", {1e6, 0}, CanvasRect{500, -10, 530, 10},
         {{480, 487}, {492, 499}, {504, 511}, {516, 523}, {528, 535}, {540, 547}}},
        {"entirely outside the clip", {1e6, 0}, CanvasRect{0, 100, 30, 130}, {}},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        outline::drawDashedLine(canvas, {0, 0}, c.end, {.width = 2}, c.clip);
        EXPECT_EQ(dashesAlongX(canvas), c.dashes) << c.what;
    }
}

TEST(MarkOutlines, SoftEdges) {
    const std::vector<CanvasPoint> triangle{{0, 0}, {100, 0}, {100, 30}};
    const CanvasStroke plain{.color = 0xFF2563EBu, .width = 3, .cap = CanvasLineCap::round};
    const struct {
        const char* what;
        Json fits;
        std::vector<std::size_t> softEdges;
    } cases[] = {
        {"ink, none, ink", Json::array({"ink", "none", "ink"}), {1}},
        {"added and opening are soft too", Json::array({"added", "ink", "opening"}), {0, 2}},
        {"a non-text fit is soft", Json::array({"ink", "ink", 3}), {2}},
        {"four fits on a triangle", Json::array({"none", "none", "none", "none"}), {}},
        {"no fits", Json::array(), {}},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        outline::drawSoftEdges(canvas, *freeform(Json::object({{"edgeFit", c.fits}})), triangle, plain);
        ASSERT_EQ(canvas.strokes().size(), c.softEdges.size()) << c.what;
        for (std::size_t i = 0; i < c.softEdges.size(); ++i) {
            const RecordingCanvas::Stroke& s = canvas.strokes()[i];
            const std::size_t edge = c.softEdges[i];
            const CanvasPoint a = triangle[edge], b = triangle[(edge + 1) % 3];
            EXPECT_EQ(s.stroke.color, 0x8C2563EBu) << c.what;
            EXPECT_DOUBLE_EQ(s.stroke.width, 6.6) << c.what;
            EXPECT_EQ(s.stroke.cap, CanvasLineCap::round) << c.what;
            EXPECT_EQ(s.path.ops().front().v[0], a.x) << c.what;
            EXPECT_EQ(s.path.ops().front().v[1], a.y) << c.what;
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            EXPECT_EQ(s.path.ops().size(), 2 * static_cast<std::size_t>(std::ceil(length / 12))) << c.what;
        }
    }
    // Two points are never soft-edged.
    RecordingCanvas canvas;
    outline::drawSoftEdges(canvas, *freeform(Json::object({{"edgeFit", Json::array({"none", "none"})}})),
                           {{0, 0}, {50, 0}}, plain);
    EXPECT_TRUE(canvas.strokes().empty());
}

TEST(MarkOutlines, TextMarkChip) {
    const struct {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
        double longest;
    } cases[] = {
        {"one line", "Store", {"Store"}, 5 * 8},
        {"three lines show two", "Plant room\nL2\nhidden", {"Plant room", "L2"}, 10 * 8},
        {"markup stays text", "<b>x</b>", {"<b>x</b>"}, 8 * 8},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        outline::drawTextAnnotation(canvas, c.text, {300, 200}, 0xFFFACC15u);
        // The fixed advance: 8 px a character and 20 px a line at 16 px.
        const double height = 20.0 * c.lines.size();
        ASSERT_FALSE(canvas.fills().empty()) << c.what;
        ASSERT_EQ(canvas.textRuns().size(), c.lines.size()) << c.what;
        const CanvasRect chip = CanvasRect::fromCenter({300, 200}, c.longest + 16, height + 6);
        bool chipFound = false;
        for (const auto& fill : canvas.fills()) {
            const auto& ops = fill.path.ops();
            double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
            for (const auto& o : ops) {
                // A corner arc's whole circle lies inside the chip and touches two of its sides.
                const double r = o.verb == Verb::arc || o.verb == Verb::arcNegative ? o.v[2] : 0;
                if (o.verb == Verb::close || o.verb == Verb::curveTo) continue;
                left = std::min(left, o.v[0] - r), right = std::max(right, o.v[0] + r);
                top = std::min(top, o.v[1] - r), bottom = std::max(bottom, o.v[1] + r);
            }
            chipFound |= std::abs(left - chip.left) < 1e-9 && std::abs(right - chip.right) < 1e-9 &&
                         std::abs(top - chip.top) < 1e-9 && std::abs(bottom - chip.bottom) < 1e-9;
        }
        EXPECT_TRUE(chipFound) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const RecordingCanvas::TextRun& run = canvas.textRuns()[i];
            EXPECT_EQ(run.text, c.lines[i]) << c.what;
            EXPECT_EQ(run.style.fontSize, 16) << c.what;
            EXPECT_EQ(run.style.weight, 700) << c.what;
            EXPECT_EQ(run.style.color, 0xFF000000u) << c.what;
            EXPECT_EQ(run.box.left, 300 - c.longest / 2) << c.what;
            EXPECT_EQ(run.box.top, 200 - height / 2 + 20.0 * i) << c.what;
        }
    }
}

TEST(MarkOutlines, CoordinatesHeldWithinCairoRange) {
    const CanvasPoint far = outline::clampToPage({1e300, -1e300}, kPage);
    EXPECT_LT(far.x, 1e5);
    EXPECT_GT(far.y, -1e5);
    EXPECT_EQ(outline::clampToPage({900, 450}, kPage), (CanvasPoint{900, 450}));
    EXPECT_TRUE(std::isinf(outline::clampToPage({INFINITY, 0}, kPage).x));
}

}  // namespace
}  // namespace vondi::mark_outlines_test
