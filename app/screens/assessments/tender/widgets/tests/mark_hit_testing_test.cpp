#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"

#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include <limits>

namespace quillory::mark_editor_test {
namespace {

constexpr vondi::MarkSize kOverlay{1000, 1000};

TEST(MarkHitTesting, PointsAgainstMarks) {
    const auto box = rect("box", {0.3, 0.3, 0.1, 0.1});  // 100..300 px, stored reversed
    const auto narrow = rect("narrow", {0.5, 0.5, 0.52, 0.7});
    const auto ellipse = oval("oval", {0.1, 0.5, 0.3, 0.7});
    const std::vector<MarkPoint> triangle = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}};
    const auto open = freeform("open", triangle, false);
    const auto closed = freeform("closed", triangle, true);
    const auto twoPoints = freeform("two", {{0.1, 0.1}, {0.3, 0.1}}, true);
    const auto wall = line("line", {0.1, 0.5}, {0.5, 0.5});
    const auto unfinished = line("nan", {kNaN, 0.5}, {0.5, 0.5});
    const auto empty = freeform("empty", {}, true);

    struct Case {
        const char* name;
        const vondi::Annotation& mark;
        MarkPoint point;
        AnnotationHitKind kind;
    };
    using K = AnnotationHitKind;
    const std::vector<Case> cases = {
        {"11 px outside a rectangle's border", *box, {89, 200}, K::outline},
        {"13 px outside", *box, {87, 200}, K::none},
        {"11 px inside", *box, {111, 200}, K::outline},
        {"13 px inside", *box, {113, 200}, K::interior},
        {"on the grown box's right edge", *box, {312, 200}, K::none},
        {"on the grown box's left edge", *box, {88, 200}, K::outline},
        {"the middle of a rectangle 20 px wide", *narrow, {510, 600}, K::outline},
        {"an oval's box corner, outside the ellipse", *ellipse, {105, 505}, K::outline},
        {"an oval's box, inside its inner band", *ellipse, {115, 515}, K::interior},
        {"an open outline's closing gap", *open, {200, 200}, K::none},
        {"inside an open outline", *open, {260, 140}, K::none},
        {"a closed outline's closing edge", *closed, {200, 200}, K::outline},
        {"inside a closed outline", *closed, {260, 140}, K::interior},
        {"a closed outline of two points", *twoPoints, {200, 105}, K::outline},
        {"below a closed outline of two points", *twoPoints, {200, 150}, K::none},
        {"12 px from a line", *wall, {300, 512}, K::outline},
        {"beyond a line's end", *wall, {513, 500}, K::none},
        {"a NaN point", *wall, {kNaN, 500}, K::none},
        {"a line with a NaN end", *unfinished, {500, 500}, K::none},
        {"a mark with no points", *empty, {0, 0}, K::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(annotationHitKindAt(c.mark, c.point, kOverlay), c.kind);
    }
}

TEST(MarkHitTesting, TheTopmostMark) {
    const AnnotationPtr room = rect("room", {0.1, 0.1, 0.9, 0.9});
    const AnnotationPtr cupboard = rect("cupboard", {0.4, 0.4, 0.6, 0.6});
    const AnnotationPtr twin = rect("twin", {0.4, 0.4, 0.6, 0.6});
    const AnnotationPtr wall = line("wall", {0.2, 0.5}, {0.8, 0.5});
    const AnnotationPtr crossing = line("crossing", {0.3, 0.2}, {0.3, 0.8});
    // Finite points whose area overflows: the repeated corner makes the sum NaN.
    constexpr double kFar = 1e200;
    const AnnotationPtr vast =
        freeform("vast", {{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}, {kFar, kFar}, {-kFar, kFar}}, true);
    struct Case {
        const char* name;
        std::vector<AnnotationPtr> marks;
        MarkPoint point;
        std::optional<std::size_t> found;
    };
    const std::vector<Case> cases = {
        {"the smaller of nested marks, drawn first", {cupboard, room}, {500, 450}, 0},
        {"the smaller of nested marks, drawn last", {room, cupboard}, {500, 450}, 1},
        {"equal areas give the later", {cupboard, twin}, {500, 450}, 1},
        {"a line over a room wins", {wall, room}, {500, 505}, 0},
        {"a line beats a smaller interior", {wall, room, cupboard}, {500, 505}, 0},
        {"of two outlines the later", {wall, crossing}, {305, 505}, 1},
        {"an area that is not a number is never the smaller", {cupboard, vast}, {500, 450}, 0},
        {"nothing under the point", {cupboard}, {50, 50}, std::nullopt},
        {"a NaN point", {room}, {kNaN, 500}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topmostAnnotationHit(c.marks, c.point, kOverlay), c.found);
    }
}

TEST(MarkHitTesting, Handles) {
    const auto box = rect("box", {0.1, 0.1, 0.3, 0.3});
    EXPECT_EQ(draggableAnnotationHandles(*box, kOverlay),
              (std::vector<MarkPoint>{{100, 100}, {300, 100}, {100, 300}, {300, 300}}));
    const auto ellipse = oval("oval", {0.1, 0.1, 0.3, 0.3});
    EXPECT_EQ(draggableAnnotationHandles(*ellipse, kOverlay).size(), 4u);

    const auto shortLine = line("short", {0.1, 0.1}, {0.12, 0.1});
    const auto empty = freeform("empty", {}, false);
    struct Case {
        const char* name;
        const vondi::Annotation& mark;
        MarkPoint point;
        std::optional<std::size_t> handle;
    };
    const std::vector<Case> cases = {
        {"handle 1 of a rectangle is top-right", *box, {300, 100}, 1},
        {"12 px from a handle grabs it", *box, {312, 100}, 1},
        {"12.01 px does not", *box, {312.01, 100}, std::nullopt},
        {"an oval offers no centre handle", *ellipse, {200, 200}, std::nullopt},
        {"a tie goes to the higher index", *shortLine, {110, 100}, 1},
        {"a NaN point", *box, {kNaN, 100}, std::nullopt},
        {"a mark with no points", *empty, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(annotationVertexAt(c.mark, c.point, kOverlay), c.handle);
    }
    EXPECT_TRUE(draggableAnnotationHandles(*empty, kOverlay).empty());
}

TEST(MarkHitTesting, HandDrawnPiecesOfferTheirJoints) {
    // Two hand pieces, the second an arc flattened into extra points.
    const Json pieces = Json::array(
        {Json{{"kind", "line"}, {"from", "hand"}, {"start", Json::array({0.1, 0.1})}, {"end", Json::array({0.3, 0.1})}},
         Json{{"kind", "arc"}, {"from", "hand"}, {"start", Json::array({0.3, 0.1})}, {"end", Json::array({0.3, 0.3})},
              {"centre", Json::array({0.3, 0.2})}, {"sweep_degrees", 180}}});
    const auto arc = freeform("arc", {{0.1, 0.1}, {0.3, 0.1}, {0.35, 0.2}, {0.3, 0.3}}, false, {{"pieces", pieces}});
    EXPECT_EQ(draggableAnnotationHandles(*arc, kOverlay),
              (std::vector<MarkPoint>{{100, 100}, {300, 100}, {300, 300}}));
    EXPECT_EQ(annotationVertexAt(*arc, {300, 300}, kOverlay), 2u);

    // Joints that lie away from the mark's points are still grabbed there.
    const Json away = Json::array({Json{{"kind", "line"}, {"from", "hand"}, {"start", Json::array({0.5, 0.5})},
                                        {"end", Json::array({0.6, 0.5})}}});
    const auto offset = freeform("offset", {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, false, {{"pieces", away}});
    EXPECT_EQ(annotationVertexAt(*offset, {505, 500}, kOverlay), 0u);
    EXPECT_EQ(annotationVertexAt(*offset, {200, 100}, kOverlay), std::nullopt);
}

TEST(MarkHitTesting, SegmentsAndPolygons) {
    EXPECT_DOUBLE_EQ(distanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
    EXPECT_DOUBLE_EQ(distanceToSegment({5, 3}, {0, 0}, {10, 0}), 3);
    EXPECT_DOUBLE_EQ(distanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
    const std::vector<MarkPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(pointInPolygon({5, 5}, square));
    EXPECT_FALSE(pointInPolygon({15, 5}, square));
    EXPECT_FALSE(pointInPolygon({5, 5}, {}));
}

}  // namespace
}  // namespace quillory::mark_editor_test
