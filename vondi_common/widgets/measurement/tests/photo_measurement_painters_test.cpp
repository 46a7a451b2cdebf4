#include "vondi_common/widgets/measurement/photo_measurement_painters.h"

#include "photo_measurement_fixtures.h"
#include "testing/recording_canvas.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vondi {
namespace {

using testing_support::RecordingCanvas;

constexpr PhotoLabelColors kColors{.area = 0xFFF59E0Bu, .length = 0xFF3B82F6u, .highlight = 0xFF2255CCu};

using namespace photo_fixtures;

const std::vector<CanvasPoint> kTriangle{{500, 100}, {600, 100}, {600, 200}};

struct Painted {
    RecordingCanvas canvas;
    std::vector<LabelHitTarget> targets;

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& run : canvas.textRuns()) out.push_back(run.text);
        return out;
    }
    std::vector<CanvasPoint> centresOf(const std::string& text) const {
        std::vector<CanvasPoint> out;
        for (const auto& run : canvas.textRuns()) {
            if (run.text == text) out.push_back(run.deviceBox().center());
        }
        return out;
    }
};

Painted paintLabels(const MeasurementOverlaySettings& settings, const std::vector<painter::Drawable>& drawables,
                    const MeasurementOverlayGesture& gesture = {}) {
    Painted out;
    MeasurementLabelPainter painter(settings, drawables, gesture, kColors);
    out.targets = painter.paint(out.canvas, {841, 594});
    EXPECT_EQ(out.canvas.saveDepth(), 0);
    return out;
}

using Texts = std::vector<std::string>;

TEST(PhotoLabelPainter, noneLabelsOnlyTheHoveredOrSelectedMarkWithItsName) {
    MeasurementOverlaySettings s = photo();
    s.labelDetail = MeasurementLabelDetail::none;
    s.measurementIndices = {0, 1};
    s.drawableNames = {{0, "Wall"}, {1, "Floor"}};
    s.completedPolygons = {kTriangle};
    s.polygonNames = {{0, "Roof"}};
    const std::vector<painter::Drawable> drawables{photoLine(100, 100, 50), photoRectangle(300, 200, 100, 50)};

    Painted quiet = paintLabels(s, drawables);
    EXPECT_TRUE(quiet.texts().empty());
    EXPECT_TRUE(quiet.targets.empty());

    MeasurementOverlayGesture hover;
    hover.hoveredDrawableIndex = 1;
    Painted hovered = paintLabels(s, drawables, hover);
    EXPECT_EQ(hovered.texts(), (Texts{"Floor: 0.50 m²"}));
    EXPECT_EQ(hovered.targets, (std::vector<LabelHitTarget>{{1, std::nullopt}}));

    hover = {};
    hover.hoveredPolygonIndex = 0;
    s.selectedDrawableIndex = 0;
    Painted both = paintLabels(s, drawables, hover);
    EXPECT_EQ(both.texts(), (Texts{"Wall: 0.500 m", "Roof: 0.50 m²"}));
    EXPECT_EQ(both.targets, (std::vector<LabelHitTarget>{{0, std::nullopt}, {-1, 0}}));

    // Names show only in front of the hovered or selected mark.
    s.labelDetail = MeasurementLabelDetail::quantity;
    s.selectedDrawableIndex.reset();
    EXPECT_EQ(paintLabels(s, drawables).texts(), (Texts{"0.500 m", "0.50 m²", "0.50 m²"}));
}

TEST(PhotoLabelPainter, quantityShowsAreasAndFullAddsSidesAndEdges) {
    MeasurementOverlaySettings s = photo();
    s.measurementIndices = {0};
    s.completedPolygons = {{{500, 100}, {700, 100}, {700, 300}}, {{100, 400}, {200, 400}, {200, 500}}};
    const std::vector<painter::Drawable> drawables{photoRectangle(300, 200, 100, 50)};

    s.labelDetail = MeasurementLabelDetail::quantity;
    EXPECT_EQ(paintLabels(s, drawables).texts(), (Texts{"0.50 m²", "2.00 m²", "0.50 m²"}));

    s.labelDetail = MeasurementLabelDetail::full;
    const Painted full = paintLabels(s, drawables);
    // Two of the small triangle's edge labels would cover its area label: left out.
    EXPECT_EQ(full.texts(), (Texts{"0.50 m²", "1.00 m", "1.00 m", "0.500 m", "0.500 m", "2.00 m²", "2.00 m", "2.00 m",
                                   "2.83 m", "0.50 m²", "1.00 m"}));
    EXPECT_EQ(full.centresOf("1.00 m").back(), (CanvasPoint{150, 400}));
    // The closing edge of a finished polygon is labelled at its midpoint.
    EXPECT_EQ(full.centresOf("2.83 m"), (std::vector<CanvasPoint>{{600, 200}}));
    EXPECT_EQ(full.targets, (std::vector<LabelHitTarget>{{0, std::nullopt}, {-1, 0}, {-1, 1}}));
}

TEST(PhotoLabelPainter, crowdedSideLabelsAreDroppedNotMoved) {
    MeasurementOverlaySettings s = photo();
    s.measurementIndices = {0, 1};
    // The line's label sits where the rectangle's top width label would go.
    const std::vector<painter::Drawable> drawables{photoLine(300, 161, 120), photoRectangle(300, 200, 100, 50)};
    const Painted painted = paintLabels(s, drawables);
    EXPECT_EQ(painted.centresOf("1.20 m"), (std::vector<CanvasPoint>{{300, 161}}));
    EXPECT_EQ(painted.centresOf("1.00 m"), (std::vector<CanvasPoint>{{300, 239}}));
    EXPECT_EQ(painted.centresOf("0.500 m"), (std::vector<CanvasPoint>{{242, 200}, {358, 200}}));
}

TEST(PhotoLabelPainter, whichMarksGetLabelsAndHitTargets) {
    MeasurementOverlaySettings s = photo();
    s.labelDetail = MeasurementLabelDetail::quantity;
    s.measurementIndices = {0, 1, 2, 3, 4, 6};
    s.completedPolygons = {kTriangle, {{10, 10}, {20, 10}}};
    const std::vector<painter::Drawable> drawables{
        photoLine(100, 100, 4.9),                                             // too short to label
        photoLine(100, 300, 50, 0.3),                                         // labelled
        photoStroke({{400, 400}, {450, 400}, {450, 450}, {400, 450}, {405, 405}}),  // closed: area, no target
        photoStroke({{600, 400}, {650, 400}, {650, 450}, {600, 520}}),         // open: nothing
        photoRectangle(700, 500, 4, 4),                                       // under 5 px both ways
        photoLine(300, 500, 80),                                              // not a measurement
        photoLine(300, 550, 80)};
    const Painted painted = paintLabels(s, drawables);
    EXPECT_EQ(painted.texts(), (Texts{"0.500 m", "0.24 m²", "0.800 m", "0.50 m²"}));
    EXPECT_EQ(painted.centresOf("0.24 m²"), (std::vector<CanvasPoint>{{421, 421}}));
    EXPECT_EQ(painted.targets, (std::vector<LabelHitTarget>{{1, std::nullopt}, {6, std::nullopt}, {-1, 0}}));
}

TEST(PhotoLabelPainter, aDraggedRectangleHasOnlyItsLiveLabels) {
    MeasurementOverlaySettings s = photo("rectangle");
    s.measurementIndices = {0, 1};
    const std::vector<painter::Drawable> drawables{photoLine(100, 100, 50), photoRectangle(150, 325, 100, 50)};
    MeasurementOverlayGesture drag;
    drag.isDragging = true;
    drag.lineStart = CanvasPoint{100, 300};
    drag.lineEnd = CanvasPoint{200, 350};
    const Painted painted = paintLabels(s, drawables, drag);
    EXPECT_EQ(painted.texts(), (Texts{"0.500 m", "1.00 m", "1.00 m", "0.500 m", "0.500 m", "0.50 m²"}));
    EXPECT_EQ(painted.centresOf("1.00 m"), (std::vector<CanvasPoint>{{150, 286}, {150, 364}}));
    EXPECT_EQ(painted.centresOf("0.50 m²"), (std::vector<CanvasPoint>{{150, 325}}));
    EXPECT_EQ(painted.targets, (std::vector<LabelHitTarget>{{0, std::nullopt}}));

    // Once released, the newest shape is a finished mark like any other.
    drag = {};
    EXPECT_EQ(paintLabels(s, drawables, drag).targets,
              (std::vector<LabelHitTarget>{{0, std::nullopt}, {1, std::nullopt}}));
}

TEST(PhotoLabelPainter, liveMeasurementsOfEachTool) {
    const struct {
        const char* tool;
        bool isDrawingPolygon;
        MeasurementOverlayGesture gesture;
        Texts texts;
    } cases[] = {
        {"line", false, {.lineStart = CanvasPoint{10, 10}, .lineEnd = CanvasPoint{60, 10}, .isDragging = true},
         {"0.500 m"}},
        {"line", false, {.lineStart = CanvasPoint{10, 10}, .lineEnd = CanvasPoint{13, 13}, .isDragging = true}, {}},
        // Edge lengths while drawing, without the closing edge or the area.
        {"polygon", true, {}, {"1.00 m", "1.00 m"}},
        {"polygon", false, {}, {"1.00 m", "1.00 m", "0.50 m²"}},
        {"draw", false, {.freehandPoints = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 30}}}, {"1.00 m²"}},
        {"draw", false, {.freehandPoints = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 30.5}}}, {}},
        {"select", false, {.lineStart = CanvasPoint{10, 10}, .lineEnd = CanvasPoint{60, 10}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        MeasurementOverlaySettings s = photo(c.tool);
        s.polygonPoints = kTriangle;
        s.isDrawingPolygon = c.isDrawingPolygon;
        EXPECT_EQ(paintLabels(s, {}, c.gesture).texts(), c.texts);
    }
}

TEST(PhotoLabelPainter, selectionHighlights) {
    MeasurementOverlaySettings s = photo();
    s.measurementIndices = {0, 1, 2};
    s.completedPolygons = {kTriangle};
    const std::vector<painter::Drawable> drawables{
        photoLine(100, 100, 50, std::numbers::pi / 2), photoRectangle(300, 200, 100, 50, 0.5, 2),
        photoStroke({{400, 400}, {450, 400}, {450, 450}, {400, 450}, {405, 405}})};
    const auto highlightsFor = [&](std::optional<int> drawable, std::optional<int> polygon) {
        s.selectedDrawableIndex = drawable;
        s.selectedPolygonIndex = polygon;
        std::vector<RecordingCanvas::Stroke> highlights;
        const Painted painted = paintLabels(s, drawables);
        for (const auto& stroke : painted.canvas.strokes()) {
            if (stroke.stroke.width == 6) highlights.push_back(stroke);
        }
        return highlights;
    };
    CanvasStroke expected;
    expected.color = withOpacity(kColors.highlight, 0.3);
    expected.width = 6;

    const auto lineStrokes = highlightsFor(0, std::nullopt);
    ASSERT_EQ(lineStrokes.size(), 1u);
    EXPECT_EQ(lineStrokes[0].stroke, expected);
    const auto& ops = lineStrokes[0].path.ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_NEAR(ops[0].v[0], 100, 1e-9);
    EXPECT_NEAR(ops[0].v[1], 75, 1e-9);
    EXPECT_NEAR(ops[1].v[1], 125, 1e-9);

    // The unrotated rectangle at its drawn size.
    const auto rectStrokes = highlightsFor(1, std::nullopt);
    ASSERT_EQ(rectStrokes.size(), 1u);
    CanvasPath box;
    box.addRect({200, 150, 400, 250});
    EXPECT_EQ(rectStrokes[0].path, box);

    EXPECT_TRUE(highlightsFor(2, std::nullopt).empty());

    const auto polygonStrokes = highlightsFor(std::nullopt, 0);
    ASSERT_EQ(polygonStrokes.size(), 1u);
    EXPECT_EQ(polygonStrokes[0].stroke, expected);
    EXPECT_EQ(polygonStrokes[0].path.ops().back().verb, CanvasPath::Verb::close);
}

TEST(PhotoLabelPainter, noFigureWithoutAUsableFit) {
    MeasurementOverlaySettings s = photo("line");
    s.measurementIndices = {0, 1};
    s.completedPolygons = {kTriangle};
    const std::vector<painter::Drawable> drawables{photoLine(100, 100, 50), photoRectangle(300, 200, 100, 50)};
    const MeasurementOverlayGesture drag{.lineStart = CanvasPoint{10, 10}, .lineEnd = CanvasPoint{60, 10}};
    for (MarkSize zero : {MarkSize{0, 0}, MarkSize{841, 0}}) {
        s.imageSize = zero;
        const Painted fromImage = paintLabels(s, drawables, drag);
        EXPECT_TRUE(fromImage.texts().empty());
        EXPECT_TRUE(fromImage.targets.empty());
        s.imageSize = MarkSize{841, 594};
        s.containerSize = zero;
        EXPECT_TRUE(paintLabels(s, drawables, drag).texts().empty());
        s.containerSize = MarkSize{841, 594};
    }
    // An unknown sheet gives no size: no figure at all, not a zero one.
    s.paperFormat = "B5";
    EXPECT_TRUE(paintLabels(s, drawables, drag).texts().empty());
}

TEST(PhotoLabelPainter, aHoverChangeRepaintsOnlyWhatItMoved) {
    MeasurementOverlaySettings s = photo();
    s.measurementIndices = {0, 1, 2};
    s.drawableNames = {{1, "Door"}};
    // The door's label, once named, is wider and pushes the skirting's out of its way.
    const std::vector<painter::Drawable> drawables{photoLine(100, 100, 50), photoLine(300, 300, 100),
                                                   photoLine(360, 300, 100)};
    const auto placedWith = [&](std::optional<int> hovered) {
        std::vector<PaintedLabel> painted;
        MeasurementOverlayGesture gesture;
        gesture.hoveredDrawableIndex = hovered;
        MeasurementLabelPainter painter(s, drawables, gesture, kColors);
        painter.collectPainted(&painted);
        RecordingCanvas canvas;
        painter.paint(canvas, {841, 594});
        return painted;
    };
    const std::vector<PaintedLabel> plain = placedWith(std::nullopt), hovered = placedWith(1);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_TRUE(changedAreas(plain, plain).empty());
    // The first mark's label stays; the door's and the one it pushed change.
    EXPECT_EQ(hovered[0], plain[0]);
    EXPECT_NE(hovered[2].box, plain[2].box);
    EXPECT_EQ(changedAreas(plain, hovered),
              (std::vector<CanvasRect>{plain[1].box, plain[2].box, hovered[1].box, hovered[2].box}));

    // A highlight counts by its bounds, grown by half its width.
    s.selectedDrawableIndex = 0;
    const std::vector<PaintedLabel> selected = placedWith(std::nullopt);
    EXPECT_EQ(selected[0], (PaintedLabel{{72, 97, 128, 103}, ""}));
    EXPECT_EQ(changedAreas(plain, selected), (std::vector<CanvasRect>{{72, 97, 128, 103}}));
}

TEST(PolygonPreview, bandLengthChipAndClosingCircle) {
    PolygonPreviewPainter preview{.points = {{100, 100}}, .cursor = std::nullopt, .scale = photo().scale()};
    RecordingCanvas nothing;
    preview.paint(nothing, {841, 594});
    preview.points.clear();
    preview.cursor = CanvasPoint{10, 10};
    preview.paint(nothing, {841, 594});
    EXPECT_TRUE(nothing.ops().empty());

    // A 25 px band: dashes of 6 every 10, the last cut at the cursor.
    preview.points = {{100, 100}};
    preview.cursor = CanvasPoint{125, 100};
    RecordingCanvas band;
    preview.paint(band, {841, 594});
    ASSERT_FALSE(band.strokes().empty());
    const RecordingCanvas::Stroke& dashes = band.strokes()[0];
    EXPECT_EQ(dashes.stroke.color, withOpacity(preview.lineColor, 0.6));
    EXPECT_EQ(dashes.stroke.width, 1.5);
    std::vector<double> xs;
    for (const CanvasPath::Op& op : dashes.path.ops()) xs.push_back(op.v[0]);
    EXPECT_EQ(xs, (std::vector<double>{100, 106, 110, 116, 120, 125}));

    // The chip shrinks with the band, never below 8 px.
    const struct {
        double band;
        double fontSize;
    } chips[] = {{200, 12}, {50, 12 * 50 / 58.0}, {30, 8}};
    for (const auto& c : chips) {
        preview.cursor = CanvasPoint{100 + c.band, 100};
        RecordingCanvas canvas;
        preview.paint(canvas, {841, 594});
        ASSERT_EQ(canvas.textRuns().size(), 1u) << c.band;
        EXPECT_NEAR(canvas.textRuns()[0].style.fontSize, c.fontSize, 1e-9) << c.band;
        EXPECT_EQ(canvas.textRuns()[0].style.weight, 700);
        EXPECT_EQ(canvas.textRuns()[0].deviceBox().center(), (CanvasPoint{100 + c.band / 2, 100}));
    }
    PolygonPreviewPainter unscaled = preview;
    unscaled.scale = {};
    RecordingCanvas noChip;
    unscaled.paint(noChip, {841, 594});
    EXPECT_TRUE(noChip.textRuns().empty());
    EXPECT_EQ(noChip.strokes().size(), 1u);

    // The closing circle turns green within 20 px of the first vertex.
    preview.points = kTriangle;
    const auto ringColor = [&](CanvasPoint cursor) {
        preview.cursor = cursor;
        RecordingCanvas canvas;
        preview.paint(canvas, {841, 594});
        EXPECT_EQ(canvas.strokes().back().path.ops()[0].verb, CanvasPath::Verb::arc);
        EXPECT_EQ(canvas.strokes().back().path.ops()[0].v[2], 20);
        return canvas.strokes().back().stroke.color;
    };
    EXPECT_EQ(ringColor({500, 120}), preview.closeColor);
    EXPECT_EQ(ringColor({512, 116}), preview.closeColor);
    EXPECT_EQ(ringColor({500, 120.01}), withOpacity(preview.lineColor, 0.5));

    PolygonPreviewPainter same = preview;
    EXPECT_FALSE(same.shouldRepaint(preview));
    same.cursor = CanvasPoint{1, 1};
    EXPECT_TRUE(same.shouldRepaint(preview));
}

TEST(PhotoMeasurementHitTest, shapesAndPolygons) {
    MeasurementOverlaySettings s = photo();
    s.measurementIndices = {0, 1, 2, 3, 4, 6};
    s.completedPolygons = {{{600, 300}, {700, 300}, {700, 400}}, {{10, 10}, {20, 10}}};
    const std::vector<painter::Drawable> drawables{
        photoLine(200, 200, 100, std::numbers::pi / 3),
        photoRectangle(100, 450, 40, 20, 0.7),
        photoStroke({{300, 300}, {340, 300}, {340, 340}, {300, 340}, {300, 320}}),
        photoStroke({{400, 300}, {440, 300}, {440, 340}, {400, 400}}),
        // Overlaps the closed stroke: the lower index wins.
        photoRectangle(320, 320, 10, 10),
        photoLine(500, 500, 100),
        photoLine(500, 550, 100)};
    const double c = std::cos(std::numbers::pi / 3), n = std::sin(std::numbers::pi / 3);
    const struct {
        const char* what;
        CanvasPoint at;
        std::optional<LabelHitTarget> hit;
    } cases[] = {
        {"along the rotated line", {200 + 45 * c, 200 + 45 * n}, LabelHitTarget{0, std::nullopt}},
        {"12 px off the rotated line", {200 + 12 * n, 200 - 12 * c}, LabelHitTarget{0, std::nullopt}},
        {"where the unrotated line would end", {250, 200}, std::nullopt},
        {"rectangle's left edge", {68, 450}, LabelHitTarget{1, std::nullopt}},
        {"rectangle's top edge", {100, 428}, LabelHitTarget{1, std::nullopt}},
        {"rectangle's right edge", {132, 450}, std::nullopt},
        {"rectangle's bottom edge", {100, 472}, std::nullopt},
        {"closed stroke's grown box", {288, 352 - 0.01}, LabelHitTarget{2, std::nullopt}},
        {"beyond the grown box", {352, 320}, std::nullopt},
        {"overlap of two shapes", {320, 320}, LabelHitTarget{2, std::nullopt}},
        {"open stroke", {420, 320}, std::nullopt},
        {"not a measurement", {500, 500}, std::nullopt},
        {"a measurement after a gap", {500, 550}, LabelHitTarget{6, std::nullopt}},
        {"polygon's closing edge", {650, 345}, LabelHitTarget{-1, 0}},
        {"inside the polygon, far from its edges", {680, 330}, std::nullopt},
        {"a two-point polygon", {15, 10}, std::nullopt},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(hitTestMeasurements(s, drawables, k.at), k.hit) << k.what;
    }
    // Polygons are hit whatever the measurement indices say.
    s.measurementIndices.clear();
    EXPECT_EQ(hitTestMeasurements(s, drawables, {650, 300}), (LabelHitTarget{-1, 0}));
    EXPECT_EQ(hitTestMeasurements(s, drawables, {200, 200}), std::nullopt);
    s.measurementIndices = {0};
    s.scaleDenominator.reset();
    EXPECT_EQ(hitTestMeasurements(s, drawables, {200, 200}), std::nullopt);
}

}  // namespace
}  // namespace vondi
