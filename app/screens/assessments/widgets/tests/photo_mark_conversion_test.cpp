#include "app/screens/assessments/widgets/measurement_annotation_converter.h"
#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/screens/assessments/widgets/measurement_scaling_helper.h"
#include "app/screens/assessments/widgets/tests/photo_mark_fixtures.h"
#include "engine/async/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace vondi;
using namespace photo_marks_test;
using namespace vondi::painter;
using vondi::painter::TextStyle;
using Converter = MeasurementAnnotationConverter;

// The photo fitted into a 600 x 400 view: 400 x 300 from 100, 50.
constexpr MarkRect kFitted{100, 50, 500, 350};
constexpr std::int64_t kFrozenMillis = 1767225600000;

class FrozenClock : public ::testing::Test {
protected:
    void SetUp() override { engine::Clock::setCurrent(std::make_shared<engine::VirtualClock>()); }
    void TearDown() override { engine::Clock::setCurrent(nullptr); }
};

void expectPoint(const MarkPoint& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
}

void expectOffset(const Offset& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

AnnotationPtr onlyMark(const Drawable& drawable, const std::optional<MarkRect>& fitted = kFitted) {
    const std::vector<AnnotationPtr> marks = Converter::drawablesToAnnotations({drawable}, kPhoto, fitted);
    EXPECT_EQ(marks.size(), 1u);
    return marks.empty() ? nullptr : marks.front();
}

Drawable onlyDrawable(const AnnotationPtr& mark) {
    const std::vector<Drawable> drawables = Converter::annotationsToDrawables({mark}, kPhoto);
    EXPECT_EQ(drawables.size(), 1u);
    return drawables.empty() ? Drawable{EraseDrawable{}} : drawables.front();
}

TEST_F(FrozenClock, LinesAndArrowsKeepTheirDirectionBothWays) {
    const Paint paint{0xFF00FF00u, 4, PaintStyle::stroke};
    struct Case {
        const char* name;
        Drawable drawable;
        AnnotationType type;
        MarkPoint start, end;
        double angle;
    };
    const Case cases[] = {
        {"vertical line, downwards", LineDrawable{{300, 200}, 200, std::numbers::pi / 2, 3, paint},
         AnnotationType::line, {0.5, 50.0 / 300}, {0.5, 250.0 / 300}, std::numbers::pi / 2},
        {"arrow pointing left", ArrowDrawable{{300, 200}, 200, std::numbers::pi, 1, paint}, AnnotationType::arrow,
         {0.75, 0.5}, {0.25, 0.5}, std::numbers::pi},
        {"double arrow", DoubleArrowDrawable{{300, 200}, 200, 0, 1, paint}, AnnotationType::doubleArrow,
         {0.25, 0.5}, {0.75, 0.5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnnotationPtr mark = onlyMark(c.drawable);
        const auto* linear = dynamic_cast<const LinearAnnotation*>(mark.get());
        ASSERT_NE(linear, nullptr);
        EXPECT_EQ(linear->type, c.type);
        expectPoint(linear->startPoint, c.start.x, c.start.y);
        expectPoint(linear->endPoint, c.end.x, c.end.y);
        EXPECT_EQ(linear->paint, (AnnotationPaint{0xFF00FF00u, 4.0f, PaintingStyle::stroke}));
        EXPECT_EQ(linear->referenceSize, kPhoto);

        const Drawable back = onlyDrawable(mark);
        ASSERT_EQ(back.index(), c.drawable.index());
        std::visit(
            [&](const auto& d) {
                if constexpr (requires { d.length; }) {
                    expectOffset(d.position, 2000, 1500);
                    EXPECT_NEAR(d.length, 2000, 1e-9);
                    EXPECT_NEAR(d.rotationAngle, c.angle, 1e-12);
                    EXPECT_EQ(d.paint, paint);
                }
            },
            back);
    }
}

TEST_F(FrozenClock, BoxesTextAndStrokesConvertAndComeBack) {
    const Paint paint{0xFF2196F3u, 3, PaintStyle::stroke};
    // Size 100 x 50 at scale 2 about the view centre: the middle half of the photo's width.
    const AnnotationPtr rectangle = onlyMark(RectangleDrawable{{300, 200}, {100, 50}, 0.7, 2, paint});
    const auto* r = dynamic_cast<const RectangleAnnotation*>(rectangle.get());
    ASSERT_NE(r, nullptr);
    expectPoint(r->rectangle.topLeft(), 0.25, 1.0 / 3);
    expectPoint(r->rectangle.bottomRight(), 0.75, 2.0 / 3);
    const Drawable rectangleBack = onlyDrawable(rectangle);
    const auto& rb = std::get<RectangleDrawable>(rectangleBack);
    expectOffset(rb.position, 2000, 1500);
    EXPECT_NEAR(rb.size.width, 2000, 1e-9);
    EXPECT_NEAR(rb.size.height, 1000, 1e-9);
    EXPECT_EQ(rb.rotationAngle, 0) << "a rotated rectangle is saved axis-aligned";
    EXPECT_EQ(rb.scale, 1);

    const AnnotationPtr oval = onlyMark(OvalDrawable{{300, 200}, {400, 300}, 0, 1, paint});
    ASSERT_NE(dynamic_cast<const OvalAnnotation*>(oval.get()), nullptr);
    EXPECT_TRUE(std::holds_alternative<OvalDrawable>(onlyDrawable(oval)));

    const AnnotationPtr text = onlyMark(TextDrawable{{300, 200}, "Hello", TextStyle{12, 400, 0xFF000000u}});
    const auto* t = dynamic_cast<const FreeformAnnotation*>(text.get());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->points.size(), 1u);
    expectPoint(t->points[0], 0.5, 0.5);
    EXPECT_FALSE(t->isClosed);
    EXPECT_EQ(t->label, "Hello");
    EXPECT_EQ(t->metadata.dump(), R"({"type":"text","text":"Hello"})");
    EXPECT_EQ(t->paint.color >> 24, 0u) << "the stored paint of a text is transparent";
    const auto tb = std::get<TextDrawable>(onlyDrawable(text));
    EXPECT_EQ(tb.text, "Hello");
    EXPECT_EQ(tb.style, (TextStyle{16, 700, kMeasurementDefaultColor})) << "transparent paint comes back red";
    expectOffset(tb.position, 2000, 1500);

    const AnnotationPtr stroke = onlyMark(FreeStyleDrawable{{{100, 50}, {500, 350}, {300, 50}}, 0xFF123456u, 5});
    const auto* s = dynamic_cast<const FreeformAnnotation*>(stroke.get());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->points.size(), 3u);
    expectPoint(s->points[1], 1, 1);
    EXPECT_FALSE(s->isClosed);
    EXPECT_EQ(s->paint, (AnnotationPaint{0xFF123456u, 5.0f, PaintingStyle::stroke}));

    // A closed outline repeats its first point to close the stroke.
    const AnnotationPtr closed = freeformMark("p", {{0, 0}, {1, 0}, {1, 1}}, true);
    const auto cb = std::get<FreeStyleDrawable>(onlyDrawable(closed));
    ASSERT_EQ(cb.path.size(), 4u);
    EXPECT_EQ(cb.path.back(), cb.path.front());
    EXPECT_EQ(cb.strokeWidth, 2);
}

TEST_F(FrozenClock, WithoutAFittedRectangleFractionsAreOfTheImage) {
    const AnnotationPtr mark = onlyMark(LineDrawable{{2000, 1500}, 2000, 0, 1, {}}, std::nullopt);
    const auto& line = dynamic_cast<const LinearAnnotation&>(*mark);
    expectPoint(line.startPoint, 0.25, 0.5);
    expectPoint(line.endPoint, 0.75, 0.5);
}

TEST_F(FrozenClock, IdsCountEveryDrawableAndPolygonsGoOnFromTheStartIndex) {
    const std::vector<Drawable> drawables{FreeStyleDrawable{}, EraseDrawable{{{1, 1}, {2, 2}}, 3},
                                          LineDrawable{{300, 200}, 10, 0, 1, {}}};
    const std::vector<AnnotationPtr> marks = Converter::drawablesToAnnotations(drawables, kPhoto, kFitted);
    ASSERT_EQ(marks.size(), 1u) << "a stroke without points and an erase stroke give no marks";
    EXPECT_EQ(marks[0]->id, "annotation_2_" + std::to_string(kFrozenMillis));

    const std::vector<std::vector<MarkPoint>> polygons{
        {{100, 50}, {500, 50}, {500, 350}}, {{100, 50}, {500, 50}}, {{100, 50}, {500, 50}, {500, 350}, {100, 350}}};
    const std::vector<AnnotationPtr> outlines =
        Converter::polygonsToAnnotations(polygons, kPhoto, 0xFF4CAF50u, kFitted, 3);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0]->id, "annotation_polygon_3_" + std::to_string(kFrozenMillis));
    EXPECT_EQ(outlines[1]->id, "annotation_polygon_5_" + std::to_string(kFrozenMillis));
    const auto& first = dynamic_cast<const FreeformAnnotation&>(*outlines[0]);
    EXPECT_TRUE(first.isClosed);
    EXPECT_EQ(first.metadata.dump(), R"({"type":"polygon"})");
    EXPECT_EQ(first.paint, (AnnotationPaint{0xFF4CAF50u, 3.0f, PaintingStyle::stroke}));
    expectPoint(first.points[2], 1, 1);
}

TEST_F(FrozenClock, NothingConvertsWithoutAnImageOrFittedSize) {
    const std::vector<Drawable> drawables{LineDrawable{{300, 200}, 10, 0, 1, {}}};
    const std::vector<std::vector<MarkPoint>> polygons{{{0, 0}, {1, 0}, {1, 1}}};
    const std::vector<AnnotationPtr> marks{lineMark("l", {0, 0}, {1, 1})};
    for (const MarkSize image : {MarkSize{0, 0}, MarkSize{4000, 0}}) {
        EXPECT_TRUE(Converter::drawablesToAnnotations(drawables, image, kFitted).empty());
        EXPECT_TRUE(Converter::polygonsToAnnotations(polygons, image, 0, kFitted, 0).empty());
        EXPECT_TRUE(Converter::annotationsToDrawables(marks, image).empty());
        EXPECT_EQ(MeasurementScalingHelper::scaleDrawables(drawables, image, {800, 600}, {1600, 1200}), drawables);
    }
    const MarkRect zeroWide{100, 50, 100, 350};
    EXPECT_TRUE(Converter::drawablesToAnnotations(drawables, kPhoto, zeroWide).empty());
    EXPECT_TRUE(Converter::polygonsToAnnotations(polygons, kPhoto, 0, zeroWide, 0).empty());
}

TEST_F(FrozenClock, ADoubleArrowMarkKeepsItsKindAndGeometryKey) {
    const AnnotationPtr stored = lineMark("0xd1", {0.1, 0.2}, {0.7, 0.4}, Json::object(), AnnotationType::doubleArrow);
    const std::vector<Drawable> drawables = Converter::annotationsToDrawables({stored}, kPhoto);
    const std::vector<Drawable> shown = MeasurementScalingHelper::scaleDrawables(drawables, kPhoto, kPhoto, {600, 400});
    const std::vector<AnnotationPtr> saved = Converter::drawablesToAnnotations(
        shown, kPhoto, MeasurementScalingHelper::calculateImageRect(kPhoto, {600, 400}));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->type, AnnotationType::doubleArrow);
    EXPECT_EQ(markGeometryKey(*saved[0]), markGeometryKey(*stored));
}

// ---- Scaling ----

std::vector<Drawable> mixedDrawables() {
    const Paint paint{0xFFFF0000u, 2, PaintStyle::stroke};
    return {LineDrawable{{400, 300}, 100, 0.3, 1, paint},
            ArrowDrawable{{200, 100}, 50, 1.0, 1, paint},
            DoubleArrowDrawable{{250, 150}, 40, 0, 1, paint},
            RectangleDrawable{{100, 200}, {100, 50}, 0.2, 1.5, paint},
            OvalDrawable{{600, 400}, {80, 40}, 0, 1, paint},
            FreeStyleDrawable{{{10, 20}, {790, 590}}, 0xFF000000u, 3},
            TextDrawable{{300, 300}, "t", TextStyle{}}};
}

TEST(MeasurementScaling, DoublingTheViewDoublesPositionsSizesLengthsAndArrowStrokesOnly) {
    const std::vector<Drawable> before = mixedDrawables();
    const std::vector<Drawable> after = MeasurementScalingHelper::scaleDrawables(before, kPhoto, {800, 600}, {1600, 1200});
    ASSERT_EQ(after.size(), before.size());
    const auto& line = std::get<LineDrawable>(after[0]);
    expectOffset(line.position, 800, 600);
    EXPECT_DOUBLE_EQ(line.length, 200);
    EXPECT_EQ(line.rotationAngle, 0.3);
    EXPECT_EQ(line.paint.strokeWidth, 2);
    const auto& arrow = std::get<ArrowDrawable>(after[1]);
    EXPECT_DOUBLE_EQ(arrow.length, 100);
    EXPECT_EQ(arrow.paint.strokeWidth, 4);
    EXPECT_EQ(std::get<DoubleArrowDrawable>(after[2]).paint.strokeWidth, 4);
    const auto& rectangle = std::get<RectangleDrawable>(after[3]);
    expectOffset(rectangle.position, 200, 400);
    EXPECT_EQ(rectangle.size, (Extent{200, 100}));
    EXPECT_EQ(rectangle.scale, 1.5);
    EXPECT_EQ(rectangle.rotationAngle, 0.2);
    EXPECT_EQ(rectangle.paint.strokeWidth, 2);
    EXPECT_EQ(std::get<OvalDrawable>(after[4]).size, (Extent{160, 80}));
    const auto& stroke = std::get<FreeStyleDrawable>(after[5]);
    expectOffset(stroke.path[1], 1580, 1180);
    EXPECT_EQ(stroke.strokeWidth, 3);
    expectOffset(std::get<TextDrawable>(after[6]).position, 600, 600);
}

TEST(MeasurementScaling, AChangeOfAspectKeepsEveryPointOnTheSamePhotoFraction) {
    const MarkSize oldView{1000, 500}, newView{500, 1000};
    const MarkRect from = MeasurementScalingHelper::calculateImageRect(kPhoto, oldView);
    const MarkRect to = MeasurementScalingHelper::calculateImageRect(kPhoto, newView);
    EXPECT_NEAR(from.right - from.left, 2000.0 / 3, 1e-9);
    EXPECT_NEAR(to.top, 312.5, 1e-9);
    const FreeStyleDrawable stroke{{{from.left, from.top}, {from.right, from.bottom}, {500, 250}}, 0, 1};
    const auto moved =
        std::get<FreeStyleDrawable>(MeasurementScalingHelper::scaleDrawables({stroke}, kPhoto, oldView, newView)[0]);
    for (std::size_t i = 0; i < stroke.path.size(); ++i) {
        EXPECT_NEAR((moved.path[i].x - to.left) / (to.right - to.left),
                    (stroke.path[i].x - from.left) / (from.right - from.left), 1e-12);
        EXPECT_NEAR((moved.path[i].y - to.top) / (to.bottom - to.top),
                    (stroke.path[i].y - from.top) / (from.bottom - from.top), 1e-12);
    }
}

TEST(MeasurementScaling, AnEmptyOldRectangleLeavesDrawablesAndARoundTripRestoresThem) {
    const std::vector<Drawable> drawables = mixedDrawables();
    EXPECT_EQ(MeasurementScalingHelper::scaleDrawables(drawables, kPhoto, {0, 600}, {1600, 1200}), drawables);
    EXPECT_EQ(MeasurementScalingHelper::calculateImageRect({0, 0}, {800, 600}), MarkRect{});

    const std::vector<Drawable> there = MeasurementScalingHelper::scaleDrawables(drawables, kPhoto, {800, 600}, {1000, 333});
    const std::vector<Drawable> back = MeasurementScalingHelper::scaleDrawables(there, kPhoto, {1000, 333}, {800, 600});
    const auto& line = std::get<LineDrawable>(back[0]);
    expectOffset(line.position, 400, 300);
    EXPECT_NEAR(line.length, 100, 1e-9);
    EXPECT_NEAR(std::get<ArrowDrawable>(back[1]).paint.strokeWidth, 2, 1e-9);
    EXPECT_NEAR(std::get<RectangleDrawable>(back[3]).size.width, 100, 1e-9);
    expectOffset(std::get<FreeStyleDrawable>(back[5]).path[1], 790, 590);
    expectOffset(std::get<TextDrawable>(back[6]).position, 300, 300);
}

// ---- Geometry keys ----

TEST_F(FrozenClock, MarksOnThePhotoEdgeKeepTheirKeyThroughTheView) {
    // A vertical line along the left edge comes back a hair left of 0 (cos of a right angle is not 0).
    const std::vector<AnnotationPtr> stored{lineMark("0xl", {0, 0.1}, {0, 0.9}),
                                            rectMark("0xr", {0, 0, 1.0 / 3, 1})};
    for (const MarkSize view : {MarkSize{600, 400}, MarkSize{1280, 800}, MarkSize{333, 1000}}) {
        const std::vector<Drawable> shown = MeasurementScalingHelper::scaleDrawables(
            Converter::annotationsToDrawables(stored, kPhoto), kPhoto, kPhoto, view);
        const std::vector<AnnotationPtr> saved = Converter::drawablesToAnnotations(
            shown, kPhoto, MeasurementScalingHelper::calculateImageRect(kPhoto, view));
        ASSERT_EQ(saved.size(), stored.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(markGeometryKey(*saved[i]), markGeometryKey(*stored[i])) << view.width << " " << i;
        }
    }
}

TEST(MarkGeometryKey, CoordinatesHaveFourDecimalsAndNonNumbersAreNamed) {
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.5000"},
        {0.12344, "0.1234"},
        {0.12346, "0.1235"},
        {-1.25, "-1.2500"},
        {-0.00001, "0.0000"},  // the same four decimals as 0: no sign
        {-0.00006, "-0.0001"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(geometryCoordinateText(value), text) << value;
}

TEST(MarkGeometryKey, EachKindListsItsPointsInOrder) {
    const std::pair<AnnotationPtr, const char*> cases[] = {
        {lineMark("l", {0.1, 0.2}, {0.3, 0.4}),
         R"({"type":"AnnotationType.line","points":[["0.1000","0.2000"],["0.3000","0.4000"]]})"},
        {lineMark("a", {0.1, 0.2}, {0.3, 0.4}, Json::object(), AnnotationType::arrow),
         R"({"type":"AnnotationType.arrow","points":[["0.1000","0.2000"],["0.3000","0.4000"]]})"},
        {rectMark("r", {0.1, 0.2, 0.3, 0.4}),
         R"({"type":"AnnotationType.rectangle","points":[["0.1000","0.2000"],["0.3000","0.2000"],["0.1000","0.4000"],["0.3000","0.4000"]]})"},
        {ovalMark("o", {0.1, 0.2, 0.3, 0.4}),
         R"({"type":"AnnotationType.oval","points":[["0.1000","0.2000"],["0.3000","0.2000"],["0.1000","0.4000"],["0.3000","0.4000"],["0.2000","0.3000"]]})"},
        {freeformMark("f", {{0.5, 0.5}, {0.25, 0.75}, {0, 1}}, true),
         R"({"type":"AnnotationType.freeform","points":[["0.5000","0.5000"],["0.2500","0.7500"],["0.0000","1.0000"]]})"},
    };
    for (const auto& [mark, key] : cases) EXPECT_EQ(markGeometryKey(*mark), key);
}

}  // namespace
