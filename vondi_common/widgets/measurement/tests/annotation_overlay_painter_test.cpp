#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"

#include "testing/recording_canvas.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/measurement/annotation_outline_paths.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>

#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <memory>

namespace vondi::overlay_painter_test {
namespace {

using testing_support::RecordingCanvas;

// A 1000 × 500 px page: fractions read as x / 1000, y / 500.
const CanvasRect kPage{0, 0, 1000, 500};
constexpr std::uint32_t kAreaColor = 0xFFF59E0Bu;
constexpr std::uint32_t kLengthColor = 0xFF3B82F6u;
constexpr std::uint32_t kHighlight = 0xFF22C55Eu;
constexpr std::uint32_t kMarkColor = 0xFFE11D48u;

std::shared_ptr<RectangleAnnotation> rectangle(std::string id, MarkRect r, float width = 2) {
    return std::make_shared<RectangleAnnotation>(std::move(id), AnnotationPaint{kMarkColor, width}, r,
                                                 AnnotationType::rectangle);
}

std::shared_ptr<FreeformAnnotation> freeform(std::string id, std::vector<MarkPoint> points, Json metadata,
                                             bool closed = true) {
    auto mark = std::make_shared<FreeformAnnotation>(std::move(id), AnnotationPaint{kMarkColor, 2}, std::move(points),
                                                     AnnotationType::freeform);
    mark->metadata = std::move(metadata);
    mark->isClosed = closed;
    return mark;
}

AnnotationOverlayData scaledPage(std::vector<AnnotationPtr> marks) {
    AnnotationOverlayData data;
    data.scaleDenominator = 100;
    data.paperFormat = "A3";
    data.annotations = std::move(marks);
    return data;
}


void paint(RecordingCanvas& canvas, const AnnotationOverlayData& data,
           MeasurementLabelDetail detail = MeasurementLabelDetail::full, const AnnotationIdSet* highlighted = nullptr,
           const AnnotationOverlayFilters& filters = {}, double zoom = 1) {
    AnnotationOverlayPainter::paint(canvas, kPage, kAreaColor, data, kLengthColor, kHighlight, zoom, highlighted,
                                    detail, std::nullopt, filters);
}

std::vector<std::string> texts(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const auto& run : canvas.textRuns()) out.push_back(run.text);
    return out;
}

TEST(OverlayPainter, StrokeWidthsAndHalo) {
    const struct {
        const char* what;
        float width;
        bool highlighted;
        std::vector<std::pair<double, std::uint32_t>> strokes;
    } cases[] = {
        {"width 0 draws 3 px", 0, false, {{3, kMarkColor}}},
        {"NaN draws 3 px", NAN, false, {{3, kMarkColor}}},
        {"highlighted: 8.5 px halo at 0.45, then 4.5 px", 0, true, {{8.5, 0x7322C55Eu}, {4.5, kMarkColor}}},
        {"width 2", 2, false, {{2, kMarkColor}}},
    };
    const AnnotationIdSet highlighted{"r"};
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        AnnotationOverlayData data;
        data.annotations = {rectangle("r", {0.1, 0.1, 0.3, 0.5}, c.width)};
        paint(canvas, data, MeasurementLabelDetail::none, c.highlighted ? &highlighted : nullptr);
        ASSERT_EQ(canvas.strokes().size(), c.strokes.size()) << c.what;
        for (std::size_t i = 0; i < c.strokes.size(); ++i) {
            EXPECT_DOUBLE_EQ(canvas.strokes()[i].stroke.width, c.strokes[i].first) << c.what;
            EXPECT_EQ(canvas.strokes()[i].stroke.color, c.strokes[i].second) << c.what;
            EXPECT_EQ(canvas.strokes()[i].stroke.cap, CanvasLineCap::round) << c.what;
            EXPECT_EQ(canvas.strokes()[i].stroke.join, CanvasLineJoin::round) << c.what;
        }
        ASSERT_EQ(canvas.fills().size(), 1u) << c.what;
        EXPECT_EQ(canvas.fills()[0].color, 0x2EE11D48u) << c.what;
    }
}

TEST(OverlayPainter, DimmedMarks) {
    RecordingCanvas canvas;
    const AnnotationIdSet focus{"other"};
    paint(canvas, scaledPage({rectangle("r", {0.1, 0.1, 0.3, 0.5})}), MeasurementLabelDetail::full, nullptr,
          {.focusedAnnotationIds = &focus});
    ASSERT_EQ(canvas.strokes().size(), 1u);
    EXPECT_EQ(canvas.strokes()[0].stroke.color, 0x29E11D48u);
    ASSERT_EQ(canvas.fills().size(), 1u);
    EXPECT_EQ(canvas.fills()[0].color, 0x2EE11D48u);
    EXPECT_TRUE(canvas.textRuns().empty());
}

TEST(OverlayPainter, Visibility) {
    const AnnotationIdSet id{"r"}, otherId{"x"}, layer{"Walls"}, empty;
    const struct {
        const char* what;
        const char* markLayer;
        AnnotationOverlayFilters filters;
        bool shown;
    } cases[] = {
        {"focused over hidden id", "Walls", {.focusedAnnotationIds = &id, .hiddenAnnotationIds = &id}, true},
        {"focused over hidden layer", "Walls", {.focusedAnnotationIds = &id, .hiddenLayers = &layer}, true},
        {"hidden id over shown id", nullptr, {.hiddenAnnotationIds = &id, .shownAnnotationIds = &id}, false},
        {"shown id over hidden layer", "Walls", {.hiddenLayers = &layer, .shownAnnotationIds = &id}, true},
        {"hidden layer", "Walls", {.hiddenLayers = &layer}, false},
        {"another layer", "Doors", {.hiddenLayers = &layer}, true},
        {"no layer is always shown by layer", nullptr, {.hiddenLayers = &layer}, true},
        {"no hidden layers", "Walls", {.hiddenLayers = &empty}, true},
        {"another id hidden", nullptr, {.hiddenAnnotationIds = &otherId}, true},
    };
    for (const auto& c : cases) {
        auto mark = rectangle("r", {0.1, 0.1, 0.3, 0.5});
        if (c.markLayer) mark->metadata = Json::object({{"layer", c.markLayer}});
        AnnotationOverlayData data;
        data.annotations = {mark};
        RecordingCanvas canvas;
        paint(canvas, data, MeasurementLabelDetail::none, nullptr, c.filters);
        EXPECT_EQ(!canvas.strokes().empty(), c.shown) << c.what;
    }
}

TEST(OverlayPainter, IndexMarks) {
    const AnnotationIdSet id{"i"};
    const struct {
        const char* what;
        bool showAll;
        const AnnotationIdSet* highlighted;
        const AnnotationIdSet* used;
        bool drawn;
    } cases[] = {
        {"by default not drawn", false, nullptr, nullptr, false},
        {"all shown", true, nullptr, nullptr, true},
        {"highlighted", false, &id, nullptr, true},
        {"used", false, nullptr, &id, true},
    };
    for (const auto& c : cases) {
        AnnotationOverlayData data;
        data.indexAnnotations = {rectangle("i", {0.1, 0.1, 0.3, 0.5})};
        RecordingCanvas canvas;
        paint(canvas, data, MeasurementLabelDetail::none, c.highlighted,
              {.showAllIndexAnnotations = c.showAll, .usedIndexAnnotationIds = c.used});
        EXPECT_EQ(!canvas.strokes().empty(), c.drawn) << c.what;
    }
}

TEST(OverlayPainter, RectangleLabelDetail) {
    // 200 × 200 px on the page.
    const struct {
        const char* what;
        MeasurementLabelDetail detail;
        Json metadata;
        std::size_t labels;
    } cases[] = {
        {"none", MeasurementLabelDetail::none, Json::object(), 0},
        {"quantity: the area chip only", MeasurementLabelDetail::quantity, Json::object(), 1},
        {"full: area and four edges", MeasurementLabelDetail::full, Json::object(), 5},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        paint(canvas, scaledPage({rectangle("r", {0.1, 0.2, 0.3, 0.6})}), c.detail);
        EXPECT_EQ(canvas.textRuns().size(), c.labels) << c.what;
    }
    // Full: area at the centre, then top, bottom, left and right; the sides rotated.
    RecordingCanvas canvas;
    paint(canvas, scaledPage({rectangle("r", {0.1, 0.2, 0.3, 0.6})}));
    ASSERT_EQ(canvas.textRuns().size(), 5u);
    const auto& runs = canvas.textRuns();
    EXPECT_NEAR(runs[0].deviceBox().center().x, 200, 1e-9);
    EXPECT_NEAR(runs[0].deviceBox().center().y, 200, 1);
    EXPECT_LT(runs[1].deviceBox().center().y, 100);
    EXPECT_GT(runs[2].deviceBox().center().y, 300);
    EXPECT_LT(runs[3].deviceBox().center().x, 100);
    EXPECT_GT(runs[4].deviceBox().center().x, 300);
    EXPECT_DOUBLE_EQ(runs[1].transform.rotation(), 0);
    EXPECT_NE(runs[3].transform.rotation(), 0);
    EXPECT_NE(runs[4].transform.rotation(), 0);

    // The label offset moves the area chip and not the edges.
    auto moved = rectangle("r", {0.1, 0.2, 0.3, 0.6});
    moved->metadata = Json::object({{"labelOffset", Json::object({{"dx", 0.1}, {"dy", 0.2}})}});
    RecordingCanvas offsetCanvas;
    paint(offsetCanvas, scaledPage({moved}));
    ASSERT_EQ(offsetCanvas.textRuns().size(), 5u);
    EXPECT_NEAR(offsetCanvas.textRuns()[0].deviceBox().center().x, 300, 1e-9);
    EXPECT_NEAR(offsetCanvas.textRuns()[0].deviceBox().center().y, 300, 1);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(offsetCanvas.textRuns()[i].deviceBox(), runs[i].deviceBox()) << i;
    }
}

TEST(OverlayPainter, WhichMarksAreLabelled) {
    auto oval = std::make_shared<OvalAnnotation>("o", AnnotationPaint{kMarkColor, 2}, MarkRect{0.1, 0.2, 0.3, 0.6},
                                                 AnnotationType::oval);
    oval->label = "Column";
    auto shortLine = std::make_shared<LinearAnnotation>("l", AnnotationPaint{kMarkColor, 2}, MarkPoint{0.1, 0.1},
                                                        MarkPoint{0.104, 0.1}, AnnotationType::line);
    auto line = std::make_shared<LinearAnnotation>("l", AnnotationPaint{kMarkColor, 2}, MarkPoint{0.1, 0.1},
                                                   MarkPoint{0.3, 0.1}, AnnotationType::line);
    auto boundary = std::make_shared<LinearAnnotation>(*line);
    boundary->metadata = Json::object({{"type", "boundary"}});
    auto door = freeform("d", {{0.5, 0.5}, {0.52, 0.5}, {0.52, 0.54}}, Json::object({{"type", "symbolCount"}, {"countIndex", 7}}));
    door->label = "Door";
    auto member = freeform("f", {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}}, Json::object({{"type", "frameMember"}}));
    member->label = "Stud";
    const struct {
        const char* what;
        AnnotationPtr mark;
        bool scaled;
        std::size_t labels;
    } cases[] = {
        // Its edge labels do not fit beside it.
        {"rectangle 4 × 40 px", rectangle("r", {0.1, 0.1, 0.104, 0.18}), true, 1},
        {"rectangle 4 × 4 px", rectangle("r", {0.1, 0.1, 0.104, 0.108}), true, 0},
        {"a named oval", oval, true, 0},
        {"a line of 4 px", shortLine, true, 0},
        {"a line on an unscaled page", line, false, 0},
        {"a line", line, true, 1},
        {"a boundary line", boundary, true, 0},
    };
    for (const auto& c : cases) {
        AnnotationOverlayData data = scaledPage({c.mark});
        if (!c.scaled) data.scaleDenominator.reset();
        RecordingCanvas canvas;
        paint(canvas, data);
        EXPECT_EQ(canvas.textRuns().size(), c.labels) << c.what;
    }
}

TEST(OverlayPainter, NamedFreeformLabels) {
    auto member = freeform("f", {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}}, Json::object({{"type", "frameMember"}}));
    member->label = "Stud";
    RecordingCanvas canvas;
    paint(canvas, scaledPage({member}));
    EXPECT_EQ(texts(canvas), std::vector<std::string>{"Stud · needs measurement"});
}

TEST(OverlayPainter, LabelTexts) {
    auto line = [](Json metadata) {
        // 200 px across the page.
        auto mark = std::make_shared<LinearAnnotation>("l", AnnotationPaint{kMarkColor, 2}, MarkPoint{0.1, 0.1},
                                                       MarkPoint{0.3, 0.1}, AnnotationType::line);
        mark->metadata = std::move(metadata);
        return mark;
    };
    const Json agreeing = Json::object(
        {{"edges", Json::array({Json::object({{"from", 0},
                                              {"to", 1},
                                              {"lengthMM", 1000},
                                              {"confirmation", Json::object({{"text", "3000"},
                                                                             {"printedMM", 3000},
                                                                             {"agrees", true}})}})})}});
    auto door = freeform("d", {{0.5, 0.5}, {0.52, 0.5}, {0.52, 0.54}},
                         Json::object({{"type", "symbolCount"}, {"countIndex", 7}}));
    door->label = "Door";
    auto pitched = freeform("p", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}}, Json::object({{"pitchDegrees", 30}}));
    auto cadMark = freeform("cad", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}}, Json::object());
    auto unscaledPolygon = freeform("u", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}},
                                    Json::object({{"type", "polygon"},
                                                  {"openings", Json::array({Json::object({{"edge", 0}, {"widthMM", 900}})})}}));
    struct Case {
        const char* what;
        AnnotationPtr mark;
        std::function<void(AnnotationOverlayData&)> page;
        std::function<void(const RecordingCanvas&)> check;
    };
    auto single = [](std::function<void(const std::string&)> check) {
        return [check](const RecordingCanvas& canvas) {
            ASSERT_EQ(canvas.textRuns().size(), 1u);
            check(canvas.textRuns()[0].text);
        };
    };
    auto none = [](AnnotationOverlayData&) {};
    const Case cases[] = {
        {"repeat 3 triples and never shows the printed length",
         line(Json::object({{"repeatCount", 3}, {"snap", agreeing}})), none, single([&](const std::string& t) {
             EXPECT_EQ(t.find("sheet"), std::string::npos) << t;
             RecordingCanvas once;
             paint(once, scaledPage({line(Json::object())}));
             ASSERT_EQ(once.textRuns().size(), 1u);
             EXPECT_NEAR(std::stod(t), 3 * std::stod(once.textRuns()[0].text), 1e-3) << t;
         })},
        {"repeat 1 with an agreeing confirmation", line(Json::object({{"snap", agreeing}})), none,
         single([](const std::string& t) { EXPECT_NE(t.find(" · sheet"), std::string::npos) << t; })},
        {"Door 16 px above 7", door, none,
         [](const RecordingCanvas& canvas) {
             ASSERT_EQ(canvas.textRuns().size(), 2u);
             EXPECT_EQ(canvas.textRuns()[0].text, "Door");
             EXPECT_EQ(canvas.textRuns()[1].text, "7");
             EXPECT_NEAR(canvas.textRuns()[1].deviceBox().center().y - canvas.textRuns()[0].deviceBox().center().y, 16,
                         1e-9);
         }},
        {"a pitched area stacks its slope figure over the flat one", pitched, none,
         [](const RecordingCanvas& canvas) {
             ASSERT_GE(canvas.textRuns().size(), 2u);
             ASSERT_FALSE(canvas.fills().empty());
             EXPECT_NE(canvas.textRuns()[0].text.find("30°"), std::string::npos) << canvas.textRuns()[0].text;
         }},
        {"CAD-derived on a page with a physical size", cadMark,
         [](AnnotationOverlayData& d) {
             d.cadDerivedIds.insert("cad");
             d.physicalPageSizeMM = MarkSize{420, 297};
         },
         single([](const std::string& t) {
             EXPECT_TRUE(t.ends_with(" · CAD · preview")) << t;
         })},
        {"an unscaled polygon: no area, no edges, its opening still labelled", unscaledPolygon,
         [](AnnotationOverlayData& d) { d.scaleDenominator.reset(); },
         single([](const std::string& t) { EXPECT_EQ(t, "0.900 m"); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnnotationOverlayData data = scaledPage({c.mark});
        c.page(data);
        // Chips 10 px high, so that labels 16 px apart do not crowd each other.
        RecordingCanvas canvas([](std::string_view t, double size, int) { return CanvasSize{t.size() * size / 2, 4}; });
        paint(canvas, data);
        c.check(canvas);
    }
}

TEST(OverlayPainter, QuantityAnchor) {
    auto line = std::make_shared<LinearAnnotation>("l", AnnotationPaint{}, MarkPoint{0.1, 0.1}, MarkPoint{0.3, 0.3},
                                                   AnnotationType::line);
    auto boundary = std::make_shared<LinearAnnotation>(*line);
    boundary->metadata = Json::object({{"type", "boundary"}});
    auto offsetLine = std::make_shared<LinearAnnotation>(*line);
    offsetLine->metadata = Json::object({{"labelOffset", Json::object({{"dx", 0.05}, {"dy", -0.1}})}});
    auto poly = freeform("p", {{0, 0}, {0.3, 0}, {0.3, 0.6}}, Json::object());
    auto text = freeform("t", {{0, 0}, {0.3, 0}, {0.3, 0.6}}, Json::object({{"type", "text"}}));
    auto twoPoints = freeform("p", {{0, 0}, {0.3, 0}}, Json::object());
    auto oval = std::make_shared<OvalAnnotation>("o", AnnotationPaint{}, MarkRect{0.1, 0.2, 0.3, 0.6}, AnnotationType::oval);
    const struct {
        const char* what;
        AnnotationPtr mark;
        std::optional<MarkPoint> anchor;
    } cases[] = {
        {"line", line, MarkPoint{0.2, 0.2}},
        {"line with an offset", offsetLine, MarkPoint{0.25, 0.1}},
        {"boundary", boundary, std::nullopt},
        {"rectangle", rectangle("r", {0.1, 0.2, 0.3, 0.6}), MarkPoint{0.2, 0.4}},
        {"freeform", poly, MarkPoint{0.2, 0.2}},
        {"text", text, std::nullopt},
        {"two points", twoPoints, std::nullopt},
        {"oval", oval, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<MarkPoint> anchor = AnnotationOverlayPainter::quantityAnchor(*c.mark);
        ASSERT_EQ(anchor.has_value(), c.anchor.has_value()) << c.what;
        if (!anchor) continue;
        EXPECT_NEAR(anchor->x, c.anchor->x, 1e-12) << c.what;
        EXPECT_NEAR(anchor->y, c.anchor->y, 1e-12) << c.what;
    }
}

TEST(OverlayPainter, LabelsAfterShapesAndStateRestored) {
    const double zooms[] = {1, 4, 0, -2, NAN};
    for (double zoom : zooms) {
        RecordingCanvas canvas;
        paint(canvas,
              scaledPage({rectangle("a", {0.1, 0.2, 0.3, 0.6}), rectangle("b", {0.5, 0.2, 0.7, 0.6}),
                          freeform("c", {{0.1, 0.7}, {0.3, 0.7}, {0.3, 0.9}}, Json::object())}),
              MeasurementLabelDetail::full, nullptr, {}, zoom);
        ASSERT_FALSE(canvas.textRuns().empty()) << zoom;
        bool textSeen = false, shapeAfterText = false;
        for (const auto& op : canvas.ops()) {
            if (op.kind == RecordingCanvas::Kind::text) textSeen = true;
            // Chips are filled and outlined, so only shapes at full mark strength count.
            else if (textSeen && op.kind == RecordingCanvas::Kind::stroke &&
                     canvas.strokes()[op.index].stroke.color == kMarkColor) {
                shapeAfterText = true;
            }
        }
        EXPECT_FALSE(shapeAfterText) << zoom;
        EXPECT_EQ(canvas.saveDepth(), 0) << zoom;
        const RecordingCanvas::Transform t = canvas.transform();
        EXPECT_EQ(t.xx, 1);
        EXPECT_EQ(t.yy, 1);
        // Screen-constant: the rectangle lands on the same screen pixels at any zoom.
        const auto& first = canvas.strokes()[0];
        EXPECT_NEAR(first.transform.apply({first.path.ops()[0].v[0], first.path.ops()[0].v[1]}).x, 100, 1e-9) << zoom;
    }
}

TEST(OverlayPainter, HostileGeometryDrawsNothingAndEnds) {
    auto huge = std::make_shared<LinearAnnotation>("b", AnnotationPaint{kMarkColor, 2}, MarkPoint{0, 0},
                                                   MarkPoint{1e300, 0}, AnnotationType::line);
    huge->metadata = Json::object({{"type", "boundary"}});
    auto infinite = std::make_shared<LinearAnnotation>(*huge);
    infinite->endPoint = {INFINITY, 0};
    RecordingCanvas canvas;
    paint(canvas, scaledPage({huge, infinite}), MeasurementLabelDetail::full, nullptr,
          {.clip = CanvasRect{0, 0, 1000, 500}});
    // The huge line is dashed only across the visible page; the infinite one not at all.
    ASSERT_EQ(canvas.strokes().size(), 1u);
    EXPECT_LT(canvas.strokes()[0].path.ops().size(), 2u * 1100 / 12 + 4);
}

// A text mark whose stored pieces bulge left of its points, around (720, 275).
TEST(OverlayPainter, TextMarksFollowTheirStoredOutline) {
    auto textMark = [](std::optional<std::string> label) {
        auto mark = freeform("t", {{0.72, 0.5}, {0.72, 0.6}},
                             Json::object({{"type", "text"},
                                           {"pieces", Json::array({Json::object({{"kind", "arc"},
                                                                                 {"start", Json::array({0.72, 0.5})},
                                                                                 {"end", Json::array({0.72, 0.6})},
                                                                                 {"centre", Json::array({0.72, 0.55})},
                                                                                 {"sweep_degrees", -180}})})}}),
                             false);
        mark->label = std::move(label);
        return mark;
    };
    auto hasArc = [](const CanvasPath& path) {
        return std::any_of(path.ops().begin(), path.ops().end(),
                           [](const CanvasPath::Op& op) { return op.verb == CanvasPath::Verb::arcNegative; });
    };
    {
        // Without a label it is drawn like any freeform mark, along its pieces.
        RecordingCanvas canvas;
        paint(canvas, scaledPage({textMark(std::nullopt)}), MeasurementLabelDetail::none);
        ASSERT_EQ(canvas.strokes().size(), 1u);
        EXPECT_TRUE(hasArc(canvas.strokes()[0].path));
        EXPECT_TRUE(canvas.fills().empty());
    }
    {
        // With one, its halo follows the pieces, also where only the bulge is in view.
        const AnnotationIdSet highlighted{"t"};
        RecordingCanvas canvas;
        paint(canvas, scaledPage({textMark("Note")}), MeasurementLabelDetail::none, &highlighted,
              {.clip = CanvasRect{0, 0, 700, 500}});
        ASSERT_EQ(canvas.strokes().size(), 1u);
        EXPECT_TRUE(hasArc(canvas.strokes()[0].path));
    }
}

// A crowded page: named rectangles, triangles and lines on a tight grid, so
// labels step aside and edge labels drop. The first rectangle lies just left
// of the clip used below, its long name reaching into it; the arc's points lie
// right of it, its bulge inside.
AnnotationOverlayData crowdedPage() {
    std::vector<AnnotationPtr> marks;
    auto first = rectangle("far-left", {0.25, 0.5, 0.28, 0.56});
    first->label = "A long name that reaches well into view";
    marks.push_back(first);
    marks.push_back(freeform("arc", {{0.72, 0.5}, {0.72, 0.6}},
                             Json::object({{"pieces", Json::array({Json::object({{"kind", "arc"},
                                                                                 {"start", Json::array({0.72, 0.5})},
                                                                                 {"end", Json::array({0.72, 0.6})},
                                                                                 {"centre", Json::array({0.72, 0.55})},
                                                                                 {"sweep_degrees", -180}})})}}),
                             false));
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 20; ++col) {
            const double x = 0.01 + col * 0.05, y = 0.02 + row * 0.1;
            const std::string id = std::to_string(row) + "-" + std::to_string(col);
            switch ((row + col) % 3) {
                case 0: {
                    auto mark = rectangle("r" + id, {x, y, x + 0.03 + 0.002 * col, y + 0.05});
                    if (col % 2) mark->label = "Room " + id;
                    marks.push_back(mark);
                    break;
                }
                case 1:
                    marks.push_back(freeform("p" + id, {{x, y}, {x + 0.04, y + 0.01}, {x + 0.02, y + 0.07}},
                                             Json::object({{"type", "polygon"}})));
                    break;
                default:
                    marks.push_back(std::make_shared<LinearAnnotation>(
                        "l" + id, AnnotationPaint{kMarkColor, 2}, MarkPoint{x, y}, MarkPoint{x + 0.045, y + 0.06},
                        AnnotationType::line));
            }
        }
    }
    return scaledPage(std::move(marks));
}

// Every drawing call whose ink can reach the rectangle on the device, written
// out in full and in order.
std::vector<std::string> drawnWithin(const RecordingCanvas& canvas, const CanvasRect& area) {
    std::vector<std::string> out;
    auto describe = [](const CanvasPath& path, const RecordingCanvas::Transform& t) {
        std::string text;
        char buf[64];
        for (const CanvasPath::Op& op : path.ops()) {
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(op.verb));
            text += buf;
            for (double v : op.v) {
                std::snprintf(buf, sizeof buf, " %.9g", v);
                text += buf;
            }
            text += ";";
        }
        std::snprintf(buf, sizeof buf, " @%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
        return text + buf;
    };
    auto reaches = [&](const CanvasPath& path, const RecordingCanvas::Transform& t, double ink) {
        if (path.empty()) return false;
        CanvasRect bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
        annotation_outline::extendBounds(bounds, path);
        return t.applyToRect(bounds).inflated(ink).overlaps(area);
    };
    for (const RecordingCanvas::Op& op : canvas.ops()) {
        char head[64];
        switch (op.kind) {
            case RecordingCanvas::Kind::fill: {
                const auto& fill = canvas.fills()[op.index];
                if (!reaches(fill.path, fill.transform, 1)) continue;
                std::snprintf(head, sizeof head, "fill %08x %d ", fill.color, static_cast<int>(fill.rule));
                out.push_back(head + describe(fill.path, fill.transform));
                break;
            }
            case RecordingCanvas::Kind::stroke: {
                const auto& stroke = canvas.strokes()[op.index];
                if (!reaches(stroke.path, stroke.transform, stroke.stroke.width)) continue;
                std::snprintf(head, sizeof head, "stroke %08x %.9g ", stroke.stroke.color, stroke.stroke.width);
                out.push_back(head + describe(stroke.path, stroke.transform));
                break;
            }
            case RecordingCanvas::Kind::text: {
                const auto& run = canvas.textRuns()[op.index];
                if (!run.deviceBox().inflated(1).overlaps(area)) continue;
                CanvasPath box;
                box.addRect(run.box);
                out.push_back("text " + run.text + " " + std::to_string(run.style.fontSize) + " " +
                              describe(box, run.transform));
                break;
            }
        }
    }
    return out;
}

TEST(OverlayPainter, CullingKeepsWhatIsDrawnInView) {
    const AnnotationOverlayData page = crowdedPage();
    AnnotationIdSet highlighted{"r2-3", "p0-1"};
    const CanvasRect clip{300, 150, 700, 350};
    for (double zoom : {1.0, 4.0}) {
        for (MeasurementLabelDetail detail :
             {MeasurementLabelDetail::none, MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
            RecordingCanvas whole, culled;
            paint(whole, page, detail, &highlighted, {}, zoom);
            paint(culled, page, detail, &highlighted, {.clip = clip}, zoom);
            const std::vector<std::string> expected = drawnWithin(whole, clip);
            EXPECT_EQ(drawnWithin(culled, clip), expected) << zoom << " " << static_cast<int>(detail);
            EXPECT_LT(culled.ops().size(), whole.ops().size() / 2) << zoom << " " << static_cast<int>(detail);
            if (detail != MeasurementLabelDetail::none) {
                // The culled rectangle's label still shows where it reaches into view.
                const auto runs = culled.textRuns();
                EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const auto& run) {
                    return run.text.starts_with("A long name");
                })) << zoom;
            }
        }
    }
    // A clip that is not a number culls nothing.
    RecordingCanvas whole, unknown;
    paint(whole, page, MeasurementLabelDetail::full, &highlighted);
    paint(unknown, page, MeasurementLabelDetail::full, &highlighted, {.clip = CanvasRect{NAN, 0, 1000, 500}});
    EXPECT_EQ(unknown.ops().size(), whole.ops().size());
}

TEST(OverlayPainter, MarksFarOutsideTheClipDrawNothing) {
    const AnnotationOverlayData page = crowdedPage();
    AnnotationIdSet highlighted{"r2-3"};
    for (MeasurementLabelDetail detail :
         {MeasurementLabelDetail::none, MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
        for (const CanvasRect& clip : {CanvasRect{3000, 0, 4000, 500}, CanvasRect{0, -900, 1000, -400}}) {
            RecordingCanvas canvas;
            paint(canvas, page, detail, &highlighted, {.clip = clip});
            EXPECT_TRUE(canvas.ops().empty()) << static_cast<int>(detail) << " " << clip.left;
            EXPECT_EQ(canvas.saveDepth(), 0);
        }
    }
}

// The crowded page with a text mark left of the clip below whose chip reaches
// into it, and a mark on a layer.
AnnotationOverlayData cachedPage() {
    AnnotationOverlayData page = crowdedPage();
    auto note = freeform("note", {{0.295, 0.35}}, Json::object({{"type", "text"}}), false);
    note->label = "Site note";
    page.annotations.push_back(note);
    // "p3-7", inside the clip below.
    page.annotations[69]->metadata = Json::object({{"type", "polygon"}, {"layer", "Walls"}});
    return page;
}

std::vector<std::string> everythingDrawn(const RecordingCanvas& canvas) {
    return drawnWithin(canvas, CanvasRect{-1e12, -1e12, 1e12, 1e12});
}

TEST(OverlayPainter, LabelCacheRepaintsWhatAFullPassDraws) {
    const AnnotationOverlayData page = cachedPage();
    const AnnotationIdSet highlighted{"r2-3", "p0-1"};
    const std::optional<CanvasRect> windows[] = {CanvasRect{300, 150, 700, 350}, CanvasRect{0, 0, 250, 125},
                                                 CanvasRect{600, 300, 1000, 500}, std::nullopt,
                                                 CanvasRect{300, 150, 700, 350}};
    for (double zoom : {1.0, 4.0}) {
        for (MeasurementLabelDetail detail : {MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
            AnnotationOverlayLabelCache cache;
            // The first paint fills the cache, the later ones scroll over it.
            for (const std::optional<CanvasRect>& window : windows) {
                RecordingCanvas plain, cached;
                paint(plain, page, detail, &highlighted, {.clip = window}, zoom);
                paint(cached, page, detail, &highlighted, {.clip = window, .labelCache = &cache}, zoom);
                const std::vector<std::string> expected = everythingDrawn(plain);
                EXPECT_EQ(everythingDrawn(cached), expected)
                    << zoom << " " << static_cast<int>(detail) << " " << (window ? window->left : -1);
                EXPECT_EQ(cached.saveDepth(), 0);
            }
        }
    }
}

TEST(OverlayPainter, LabelCacheIsFilledAgainWhenAnInputChanges) {
    const AnnotationOverlayData page = cachedPage();
    AnnotationOverlayData fewer = page;
    // "l3-8", inside the clip.
    fewer.annotations.erase(fewer.annotations.begin() + 70);
    AnnotationOverlayData rescaled = page;
    rescaled.scaleDenominator = 50;
    const AnnotationIdSet highlighted{"p3-7"}, walls{"Walls"}, hidden{"r3-9"}, focused{"r2-3"};
    struct Inputs {
        const AnnotationOverlayData* data;
        double zoom = 4;
        MeasurementLabelDetail detail = MeasurementLabelDetail::full;
        std::uint32_t areaColor = kAreaColor;
        std::optional<std::string> units;
        const AnnotationIdSet* highlighted = nullptr;
        AnnotationOverlayFilters filters;
    };
    const Inputs first{.data = &page, .highlighted = &highlighted};
    const struct {
        const char* what;
        Inputs changed;
    } cases[] = {
        {"zoom", {.data = &page, .zoom = 1, .highlighted = &highlighted}},
        {"detail", {.data = &page, .detail = MeasurementLabelDetail::quantity, .highlighted = &highlighted}},
        {"area colour", {.data = &page, .areaColor = 0xFF10B981u, .highlighted = &highlighted}},
        {"unit system", {.data = &page, .units = "imperial", .highlighted = &highlighted}},
        {"highlighted ids", {.data = &page}},
        {"hidden layer", {.data = &page, .highlighted = &highlighted, .filters = {.hiddenLayers = &walls}}},
        {"hidden id", {.data = &page, .highlighted = &highlighted, .filters = {.hiddenAnnotationIds = &hidden}}},
        {"focused id", {.data = &page, .highlighted = &highlighted, .filters = {.focusedAnnotationIds = &focused}}},
        {"a mark less", {.data = &fewer, .highlighted = &highlighted}},
        {"page scale", {.data = &rescaled, .highlighted = &highlighted}},
    };
    auto paintWith = [](RecordingCanvas& canvas, const Inputs& in, AnnotationOverlayLabelCache* cache) {
        AnnotationOverlayFilters filters = in.filters;
        filters.clip = CanvasRect{300, 150, 700, 350};
        filters.labelCache = cache;
        AnnotationOverlayPainter::paint(canvas, kPage, in.areaColor, *in.data, kLengthColor, kHighlight, in.zoom,
                                        in.highlighted, in.detail, in.units, filters);
    };
    RecordingCanvas before;
    paintWith(before, first, nullptr);
    for (const auto& c : cases) {
        AnnotationOverlayLabelCache cache;
        RecordingCanvas filling, plain, cached;
        paintWith(filling, first, &cache);
        paintWith(plain, c.changed, nullptr);
        paintWith(cached, c.changed, &cache);
        const std::vector<std::string> expected = everythingDrawn(plain);
        EXPECT_NE(expected, everythingDrawn(before)) << c.what;
        EXPECT_EQ(everythingDrawn(cached), expected) << c.what;
    }
    // A mark edited in place is seen once the cache is reset.
    AnnotationOverlayData edited = cachedPage();
    const Inputs editedInputs{.data = &edited, .highlighted = &highlighted};
    AnnotationOverlayLabelCache cache;
    RecordingCanvas filling, plain, cached;
    paintWith(filling, editedInputs, &cache);
    for (const AnnotationPtr& mark : edited.annotations) mark->label = "Renamed";
    cache.reset();
    paintWith(plain, editedInputs, nullptr);
    paintWith(cached, editedInputs, &cache);
    EXPECT_EQ(everythingDrawn(cached), everythingDrawn(plain));
}

// The same pixels on a cairo surface, a window at zoom 4 scrolled into the page.
TEST(OverlayPainter, LabelCacheLeavesThePixelsAsTheyWere) {
    const AnnotationOverlayData page = cachedPage();
    const AnnotationIdSet highlighted{"r2-3", "p0-1"};
    constexpr int kWidth = 800, kHeight = 400;
    constexpr double kZoom = 4;
    auto render = [&](AnnotationOverlayLabelCache* cache, double left, double top) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, kZoom, kZoom);
        cairo_translate(cr, -left, -top);
        CairoMeasurementCanvas canvas(cr);
        AnnotationOverlayPainter::paint(canvas, kPage, kAreaColor, page, kLengthColor, kHighlight, kZoom, &highlighted,
                                        MeasurementLabelDetail::full, std::nullopt,
                                        {.clip = CanvasRect{left, top, left + kWidth / kZoom, top + kHeight / kZoom},
                                         .labelCache = cache});
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* bytes = cairo_image_surface_get_data(surface);
        std::vector<unsigned char> out(bytes, bytes + cairo_image_surface_get_stride(surface) * kHeight);
        cairo_surface_destroy(surface);
        return out;
    };
    AnnotationOverlayLabelCache cache;
    (void)render(&cache, 0, 0);
    for (const auto& [left, top] : {std::pair{290.0, 140.0}, std::pair{500.0, 250.0}}) {
        const std::vector<unsigned char> expected = render(nullptr, left, top);
        EXPECT_TRUE(render(&cache, left, top) == expected) << left;
        EXPECT_NE(std::count(expected.begin(), expected.end(), 0xFF), static_cast<long>(expected.size()));
    }
}

}  // namespace
}  // namespace vondi::overlay_painter_test
