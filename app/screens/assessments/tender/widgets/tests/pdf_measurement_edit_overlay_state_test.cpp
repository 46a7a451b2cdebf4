// The edit overlay's gesture, key, wheel and grab rules against the real
// editor controller, with a viewer that records transforms and zooms and
// callbacks that record their arguments.
#include "app/screens/assessments/tender/widgets/edit_overlay_badges.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::edit_overlay_state_testing {
namespace {

using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::MarkSize;
using Tool = PdfMeasureTool;

constexpr MarkSize kSize{1000, 1000};

AnnotationPtr rect(std::string id, MarkRect r) {
    return std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, r,
                                                        vondi::AnnotationType::rectangle);
}
AnnotationPtr freeform(std::string id, std::vector<MarkPoint> points, bool closed) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{}, std::move(points),
                                                            vondi::AnnotationType::freeform);
    mark->isClosed = closed;
    return mark;
}

struct FakeViewer : EditOverlayViewer {
    bool isReady = true;
    Transform now;
    std::vector<Transform> set;
    std::vector<std::pair<double, MarkPoint>> zooms;
    bool ready() const override { return isReady; }
    Transform transform() const override { return now; }
    void setTransform(Transform t) override {
        now = t;
        set.push_back(t);
    }
    void zoomTo(double zoom, MarkPoint about) override { zooms.push_back({zoom, about}); }
    std::optional<MarkPoint> toLocal(MarkPoint global) const override { return MarkPoint{global.x - 10, global.y - 20}; }
};

struct Calls {
    std::vector<MarkPoint> traceAt;
    std::vector<std::pair<std::vector<MarkPoint>, bool>> along;
    std::vector<std::vector<MarkPoint>> fills;
    std::vector<std::pair<MarkPoint, std::optional<MarkRect>>> alike, count, frame;
    std::vector<std::size_t> boxSelection, boxDeletion;
    std::vector<std::vector<MarkPoint>> corners;
    std::vector<std::int64_t> spaces;
    std::vector<std::string> refused;
};

struct Fixture {
    Calls calls;
    FakeViewer viewer;
    std::shared_ptr<PdfMeasurementEditorController> controller;
    std::unique_ptr<PdfMeasurementEditOverlayState> state;
    int settled = 0;

    explicit Fixture(std::vector<AnnotationPtr> marks = {}, Tool tool = Tool::select) {
        controller = std::make_shared<PdfMeasurementEditorController>(
            [] { return DrawingLayerTarget{}; }, [] {}, [this](const AnnotationPtr&) { ++settled; },
            [](const std::vector<AnnotationPtr>&) {});
        controller->startSession(std::move(marks), "page-1", 1, "A1", std::nullopt, 100);
        controller->setTool(tool);
        EditOverlayCallbacks cb;
        cb.onTraceRegionAt = [this](MarkPoint p) { calls.traceAt.push_back(p); };
        cb.onTraceRegionsAlongPath = [this](const std::vector<MarkPoint>& p, bool one) {
            calls.along.push_back({p, one});
        };
        cb.onFillRegions = [this](const std::vector<MarkPoint>& p) { calls.fills.push_back(p); };
        cb.onTraceAlike = [this](MarkPoint p, std::optional<MarkRect> b) { calls.alike.push_back({p, b}); };
        cb.onCountSymbols = [this](MarkPoint p, std::optional<MarkRect> b) { calls.count.push_back({p, b}); };
        cb.onFrameRun = [this](MarkPoint p, std::optional<MarkRect> b) { calls.frame.push_back({p, b}); };
        cb.onBoxSelection = [this](std::size_t n) { calls.boxSelection.push_back(n); };
        cb.onBoxDeletion = [this](std::size_t n) { calls.boxDeletion.push_back(n); };
        cb.onOutlineFromCorners = [this](const std::vector<MarkPoint>& c) { calls.corners.push_back(c); };
        cb.onMeasurePageSpace = [this](const PageSpace& s) { calls.spaces.push_back(s.index); };
        cb.onRefusedCandidate = [this](const DrawingCandidate& c) { calls.refused.push_back(c.id); };
        state = std::make_unique<PdfMeasurementEditOverlayState>(controller, &viewer, cb);
        state->layout(kSize);
    }

    void down(MarkPoint p, EditOverlayModifiers m = {}) { state->pointerDown(p, kSize, m); last = p; }
    void move(MarkPoint p, EditOverlayModifiers m = {}) {
        state->pointerMove(p, {p.x - last.x, p.y - last.y}, kSize, m);
        last = p;
    }
    void up(MarkPoint p, EditOverlayModifiers m = {}) { state->pointerUp(p, kSize, m); }
    void click(MarkPoint p, EditOverlayModifiers m = {}) {
        down(p, m);
        up(p, m);
    }
    void drag(MarkPoint from, MarkPoint to, EditOverlayModifiers m = {}) {
        down(from, m);
        move({(from.x + to.x) / 2, (from.y + to.y) / 2}, m);
        move(to, m);
        up(to, m);
    }
    std::size_t marks() const { return controller->annotationsNow().size(); }
    MarkPoint last;
};

void expectNear(MarkPoint a, MarkPoint b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

// Press at (100, 100), release `apart` px to the right.
TEST(EditOverlayThresholds, ClickSlopByTool) {
    struct Row {
        Tool tool;
        double apart;
        std::size_t marksAfter;
        std::size_t draftPointsAfter;
    };
    const Row rows[] = {
        {Tool::line, 8, 1, 0},    {Tool::line, 7.9, 0, 0},   {Tool::line, 8.5, 1, 0},
        {Tool::polygon, 8, 0, 1}, {Tool::polygon, 8.5, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.tool)) + " at " + std::to_string(row.apart));
        Fixture f({}, row.tool);
        f.down({100, 100});
        f.move({100 + row.apart, 100});
        f.up({100 + row.apart, 100});
        EXPECT_EQ(f.marks(), row.marksAfter);
        EXPECT_EQ(f.controller->draftCorners().size(), row.draftPointsAfter);
    }
}

TEST(EditOverlayThresholds, SpaceCandidateAndCombineClicksBeyondSlopDoNothing) {
    for (Tool tool : {Tool::space, Tool::candidates, Tool::combine}) {
        Fixture f({rect("r", {0.05, 0.05, 0.2, 0.2})}, tool);
        PageSpacesResult spaces;
        PageSpace room;
        room.index = 7;
        room.points = {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
        spaces.spaces = {room};
        f.controller->setPageSpaces(spaces);
        f.down({100, 100});
        f.up({108.5, 100});
        EXPECT_TRUE(f.calls.spaces.empty());
        EXPECT_TRUE(f.controller->combinePicks().empty());
        EXPECT_TRUE(f.calls.refused.empty());
        f.click({100, 100});
        if (tool == Tool::space) EXPECT_EQ(f.calls.spaces, std::vector<std::int64_t>{7});
        if (tool == Tool::combine) EXPECT_EQ(f.controller->combinePicks(), std::vector<std::string>{"r"});
    }
}

TEST(EditOverlayThresholds, ClosingOnTheFirstVertex) {
    struct Row {
        Tool tool;
        int vertices;
        double fromFirst;
        bool closes;
    };
    const Row rows[] = {
        {Tool::polygon, 3, 14, true},  {Tool::polygon, 3, 14.5, false}, {Tool::polygon, 2, 0, false},
        {Tool::corner, 3, 0, true},    {Tool::corner, 2, 0, false},
    };
    const MarkPoint placed[] = {{100, 100}, {300, 100}, {300, 300}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.vertices) + " / " + std::to_string(row.fromFirst));
        Fixture f({}, row.tool);
        for (int i = 0; i < row.vertices; ++i) f.click(placed[i]);
        f.click({100 + row.fromFirst, 100});
        if (row.tool == Tool::polygon) {
            EXPECT_EQ(f.marks(), row.closes ? 1u : 0u);
            if (!row.closes) EXPECT_EQ(f.controller->draftCorners().size(), static_cast<std::size_t>(row.vertices + 1));
        } else {
            ASSERT_EQ(f.calls.corners.size(), row.closes ? 1u : 0u);
            if (row.closes) {
                ASSERT_EQ(f.calls.corners[0].size(), 3u);
                expectNear(f.calls.corners[0][2], {0.3, 0.3});
                EXPECT_TRUE(f.controller->draftCorners().empty());
            }
        }
    }
}

TEST(EditOverlaySelect, HandleOfAnyMarkWinsOverTheSelectedMarkAndAThirdAround) {
    // "big" contains the shared corner at (300, 300); "a" and "b" share it; "b" is later.
    Fixture f({rect("big", {0.0, 0.0, 0.9, 0.9}), rect("a", {0.1, 0.1, 0.3, 0.3}), rect("b", {0.3, 0.3, 0.5, 0.5})});
    f.controller->select(1);
    f.down({303, 302});
    EXPECT_EQ(f.controller->selectedIndex(), 2);
    EXPECT_EQ(f.state->grabbedHandle(), 0);  // b's top-left
    f.move({320, 320});
    f.up({320, 320});
    EXPECT_FALSE(f.state->grabbedHandle());
}

TEST(EditOverlaySelect, EmptyPaperPansAndShiftBoxPicks) {
    Fixture f({rect("a", {0.1, 0.1, 0.2, 0.2}), rect("b", {0.3, 0.1, 0.4, 0.2}), rect("c", {0.7, 0.7, 0.8, 0.8})});
    f.controller->select(0);
    f.viewer.now = {2.0, 5, 5};
    f.drag({600, 400}, {640, 380});
    EXPECT_FALSE(f.controller->selectedIndex());
    ASSERT_EQ(f.viewer.set.size(), 2u);
    EXPECT_DOUBLE_EQ(f.viewer.now.x, 45);
    EXPECT_DOUBLE_EQ(f.viewer.now.y, -15);

    // Inside the slop: box picks cleared, nothing reported.
    f.drag({50, 50}, {450, 250}, {.shift = true});
    EXPECT_EQ(f.controller->boxPicks().size(), 2u);
    EXPECT_EQ(f.calls.boxSelection, std::vector<std::size_t>{2});
    f.down({600, 600}, {.shift = true});
    f.move({605, 605}, {.shift = true});
    f.up({605, 605}, {.shift = true});
    EXPECT_TRUE(f.controller->boxPicks().empty());
    EXPECT_EQ(f.calls.boxSelection.size(), 1u);
}

TEST(EditOverlaySelect, MoveDragTakesOneUndoStepAndSettlesOnce) {
    Fixture f({rect("a", {0.1, 0.1, 0.3, 0.3})});
    f.drag({200, 200}, {260, 230});
    EXPECT_TRUE(f.controller->canUndo());
    EXPECT_EQ(f.settled, 1);
    const auto moved = f.controller->annotationsNow()[0]->getBoundingBox();
    EXPECT_NEAR(moved.left, 0.16, 1e-9);
    f.controller->undo();
    EXPECT_FALSE(f.controller->canUndo());
}

TEST(EditOverlayGrabbing, LabelBoxEdgesAndAMarkUnderItsLabel) {
    const auto big = rect("a", {0.1, 0.1, 0.6, 0.6});
    const auto anchor = vondi::AnnotationOverlayPainter::quantityAnchor(*big);
    ASSERT_TRUE(anchor);
    const MarkPoint c{anchor->x * kSize.width, anchor->y * kSize.height};
    struct Row {
        MarkPoint offset;
        bool grabs;
    };
    const Row rows[] = {{{45, 0}, true}, {{46, 0}, false}, {{0, -13}, true}, {{0, 13}, false}};
    for (const Row& row : rows) {
        Fixture f({big});
        f.controller->select(0);
        EXPECT_EQ(f.state->grabLabelAt({c.x + row.offset.x, c.y + row.offset.y}, kSize), row.grabs)
            << row.offset.x << ", " << row.offset.y;
    }
    // 40 × 16 px, wholly inside its own label box: moved as a mark.
    Fixture small({rect("s", {0.5, 0.5, 0.54, 0.516})});
    small.controller->select(0);
    small.down({520, 508});
    EXPECT_FALSE(small.state->grabbedLabel());
    EXPECT_TRUE(small.state->moving());
}

TEST(EditOverlayGrabbing, HandlesFollowAMarkReplacedBetweenPresses) {
    Fixture f({rect("a", {0.1, 0.1, 0.3, 0.3})});
    ASSERT_TRUE(f.state->vertexAt({100, 100}, kSize));
    f.controller->replaceAnnotation("a", rect("a", {0.5, 0.5, 0.7, 0.7}));
    EXPECT_FALSE(f.state->vertexAt({100, 100}, kSize));
    EXPECT_EQ(f.state->vertexAt({502, 498}, kSize), (EditOverlayHandle{0, 0}));
    // A mark a reply removed between press and release is not touched.
    f.down({502, 498});
    f.controller->select(0);
    f.controller->deleteSelected();
    f.move({560, 560});
    f.up({560, 560});
    EXPECT_EQ(f.marks(), 0u);
}

TEST(EditOverlayGrabbing, BulgesOnlyOnAMarkAtLeast24PxEachWay) {
    // 30 × 20 px at 1000 px; 60 × 40 px on a page drawn twice as large.
    Fixture f({freeform("arc", {{0.1, 0.1}, {0.13, 0.1}, {0.13, 0.12}}, false)});
    f.controller->select(0);
    EXPECT_FALSE(f.state->grabBulgeHandleAt({115, 100}, kSize));
    EXPECT_FALSE(f.state->grabbedBulge());
    EXPECT_TRUE(f.state->grabBulgeHandleAt({230, 200}, {2000, 2000}));
    EXPECT_EQ(f.state->grabbedBulge(), 0);
}

TEST(EditOverlayGrabbing, AWallInTheWallsViewSelectsItsFiledMark) {
    Fixture f({rect("filed", {0.7, 0.7, 0.8, 0.8})});
    DrawingCandidatesResult result;
    DrawingCandidate wall;
    wall.id = "w1";
    wall.kind = CandidateKind::wall;
    wall.chain = {{0.1, 0.5}, {0.6, 0.5}};
    wall.thicknessMM = 200;
    wall.markId = "filed";
    result.candidates = {wall};
    f.controller->setCandidates(result);
    f.controller->setWallsView(true);
    f.down({300, 500});
    EXPECT_EQ(f.controller->selectedIndex(), 0);
    EXPECT_TRUE(f.state->moving());
}

TEST(EditOverlayGrabbing, AltEditsVerticesOfTheSelectedFreeformOnly) {
    const auto square = [] { return freeform("f", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}}, true); };
    const auto open = [] { return freeform("o", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}}, false); };
    struct Row {
        std::string name;
        AnnotationPtr mark;
        MarkPoint at;
        std::size_t pointsAfter;
        bool acted;
    };
    const Row rows[] = {
        {"vertex deletes", square(), {300, 300}, 3, true},
        {"edge inserts", square(), {200, 100}, 5, true},
        {"elsewhere falls through", square(), {600, 600}, 4, false},
        {"open mark's closing gap", open(), {100, 200}, 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f({row.mark});
        f.controller->select(0);
        EXPECT_EQ(f.state->editVertexAt(row.at, kSize), row.acted);
        const auto* mark = dynamic_cast<const vondi::FreeformAnnotation*>(f.controller->annotationsNow()[0].get());
        EXPECT_EQ(mark->points.size(), row.pointsAfter);
    }
    Fixture r({rect("r", {0.1, 0.1, 0.3, 0.3})});
    r.controller->select(0);
    EXPECT_FALSE(r.state->editVertexAt({200, 100}, kSize));
}

TEST(EditOverlayGrabbing, HiddenLayerMarkIsHitAndWallWithoutMarkPans) {
    auto hidden = rect("h", {0.1, 0.1, 0.3, 0.3});
    hidden->metadata = vondi::Json{{"layer", "gone"}};
    Fixture f({hidden});
    EXPECT_EQ(f.state->hitTest({200, 200}, kSize), 0u);

    Fixture walls;
    DrawingCandidatesResult result;
    DrawingCandidate wall;
    wall.id = "w1";
    wall.kind = CandidateKind::wall;
    wall.chain = {{0.1, 0.5}, {0.9, 0.5}};
    wall.thicknessMM = 200;
    result.candidates = {wall};
    walls.controller->setCandidates(result);
    walls.controller->setWallsView(true);
    walls.down({500, 500});
    EXPECT_FALSE(walls.controller->selectedIndex());
    EXPECT_TRUE(walls.state->panning());
}

TEST(EditOverlayTools, MagneticFillAndBoxTools) {
    Fixture m({}, Tool::magnetic);
    m.click({100, 100});
    ASSERT_EQ(m.calls.traceAt.size(), 1u);
    expectNear(m.calls.traceAt[0], {0.1, 0.1});
    m.down({100, 100});
    m.move({105, 103});
    m.up({106, 103});
    ASSERT_EQ(m.calls.traceAt.size(), 2u);
    expectNear(m.calls.traceAt[1], {0.106, 0.103});
    m.drag({100, 100}, {200, 100});
    m.drag({100, 100}, {200, 100}, {.alt = true});
    ASSERT_EQ(m.calls.along.size(), 2u);
    EXPECT_TRUE(m.calls.along[0].second);
    EXPECT_FALSE(m.calls.along[1].second);
    ASSERT_EQ(m.calls.along[0].first.size(), 4u);
    expectNear(m.calls.along[0].first.front(), {0.1, 0.1});
    expectNear(m.calls.along[0].first.back(), {0.2, 0.1});

    Fixture fill({}, Tool::fill);
    fill.down({100, 100});
    fill.move({150, 100});
    fill.up({150, 100});
    ASSERT_EQ(fill.calls.fills.size(), 1u);
    EXPECT_EQ(fill.calls.fills[0].size(), 2u);

    for (Tool tool : {Tool::alike, Tool::count, Tool::frame}) {
        Fixture b({}, tool);
        b.click({100, 200});
        b.drag({300, 400}, {100, 200});
        const auto& got = tool == Tool::alike ? b.calls.alike : tool == Tool::count ? b.calls.count : b.calls.frame;
        ASSERT_EQ(got.size(), 2u);
        expectNear(got[0].first, {0.1, 0.2});
        EXPECT_FALSE(got[0].second);
        expectNear(got[1].first, {0.3, 0.4});
        ASSERT_TRUE(got[1].second);
        expectNear(got[1].second->topLeft(), {0.1, 0.2});
        expectNear({got[1].second->right, got[1].second->bottom}, {0.3, 0.4});
    }
}

TEST(EditOverlayTools, CancelEndsAGrabOrDropsDrafts) {
    Fixture f({rect("a", {0.1, 0.1, 0.3, 0.3})});
    f.down({100, 100});
    f.move({80, 80});
    f.state->pointerCancel();
    EXPECT_FALSE(f.state->grabbedHandle());
    EXPECT_NEAR(f.controller->annotationsNow()[0]->getBoundingBox().left, 0.08, 1e-9);
    EXPECT_TRUE(f.controller->canUndo());

    Fixture p({rect("r", {0.5, 0.5, 0.6, 0.6})}, Tool::polygon);
    DrawingCandidatesResult result;
    DrawingCandidate wall;
    wall.id = "w1";
    wall.kind = CandidateKind::wall;
    wall.chain = {{0.1, 0.9}, {0.6, 0.9}};
    wall.filable = true;
    result.candidates = {wall};
    p.controller->setCandidates(result);
    ASSERT_TRUE(p.controller->toggleCandidatePick(wall));
    p.controller->toggleCombinePick("r");
    p.click({100, 100});
    p.state->pointerCancel();
    EXPECT_TRUE(p.controller->draftCorners().empty());
    EXPECT_TRUE(p.controller->combinePicks().empty());
    EXPECT_EQ(p.controller->candidatePicks(), std::vector<std::string>{"w1"});
}

TEST(EditOverlayHover, CursorAndArcCursor) {
    Fixture f({rect("a", {0.1, 0.1, 0.3, 0.3})});
    EXPECT_EQ(f.state->cursor(), EditOverlayCursor::arrow);
    f.state->pointerHover({102, 101}, kSize);
    EXPECT_EQ(f.state->cursor(), EditOverlayCursor::resize);
    f.state->pointerHover({600, 600}, kSize);
    f.controller->setTool(Tool::line);
    EXPECT_EQ(f.state->cursor(), EditOverlayCursor::crosshair);

    Fixture arc({}, Tool::arc);
    arc.click({100, 100});
    arc.state->pointerHover({400, 400}, kSize);
    expectNear(*arc.controller->draftCursor(), {0.1, 0.1});
    arc.down({300, 300});
    arc.move({350, 350});
    expectNear(*arc.controller->draftCursor(), {0.35, 0.35});
    // The candidates tool rebuilds on every hover, moved or not.
    Fixture cand({}, Tool::candidates);
    int rebuilds = 0;
    PdfMeasurementEditOverlayState counted(cand.controller, nullptr, {}, [&] { ++rebuilds; });
    counted.pointerHover({10, 10}, kSize);
    counted.pointerHover({10, 10}, kSize);
    EXPECT_EQ(rebuilds, 2);
    Fixture poly({}, Tool::polygon);
    poly.click({100, 100});
    poly.state->pointerHover({400, 400}, kSize);
    expectNear(*poly.controller->draftCursor(), {0.4, 0.4});
}

TEST(EditOverlayKeys, EscapeDeleteEnterAndRepeats) {
    Fixture f({rect("a", {0.1, 0.1, 0.2, 0.2}), rect("b", {0.5, 0.5, 0.6, 0.6}), rect("c", {0.7, 0.7, 0.8, 0.8})});
    const auto key = [&](EditOverlayKey k, unsigned v) {
        const bool handled = f.state->keyDown(k, v);
        f.state->keyUp(v);
        return handled;
    };
    f.controller->setTool(Tool::line);
    f.controller->select(2);
    f.controller->beginDraft({0.4, 0.4});
    EXPECT_TRUE(key(EditOverlayKey::escape, GDK_KEY_Escape));
    EXPECT_FALSE(f.controller->hasDraft());
    EXPECT_EQ(f.controller->selectedIndex(), 2);
    f.controller->pickIn({0.0, 0.0, 0.65, 0.65});
    f.controller->select(2);
    EXPECT_TRUE(key(EditOverlayKey::escape, GDK_KEY_Escape));
    EXPECT_TRUE(f.controller->boxPicks().empty());
    EXPECT_EQ(f.controller->selectedIndex(), 2);
    EXPECT_TRUE(key(EditOverlayKey::escape, GDK_KEY_Escape));
    EXPECT_FALSE(f.controller->selectedIndex());
    EXPECT_FALSE(key(EditOverlayKey::escape, GDK_KEY_Escape));

    f.controller->pickIn({0.0, 0.0, 0.65, 0.65});
    f.controller->select(2);
    EXPECT_TRUE(key(EditOverlayKey::deleteKey, GDK_KEY_Delete));
    EXPECT_EQ(f.calls.boxDeletion, std::vector<std::size_t>{2});
    ASSERT_EQ(f.marks(), 1u);
    EXPECT_EQ(f.controller->annotationsNow()[0]->id, "c");

    // Held: the second key-down without a key-up is a repeat.
    f.controller->select(0);
    EXPECT_TRUE(f.state->keyDown(EditOverlayKey::deleteKey, GDK_KEY_Delete));
    EXPECT_FALSE(f.state->keyDown(EditOverlayKey::deleteKey, GDK_KEY_Delete));
    f.state->keyUp(GDK_KEY_Delete);
    EXPECT_EQ(f.marks(), 0u);
    // Held Escape: the repeats do not go on to clear the selection.
    Fixture held({rect("a", {0.1, 0.1, 0.2, 0.2}), rect("b", {0.5, 0.5, 0.6, 0.6})});
    held.controller->setTool(Tool::line);
    held.controller->select(1);
    held.controller->beginDraft({0.4, 0.4});
    for (int i = 0; i < 3; ++i) held.state->keyDown(EditOverlayKey::escape, GDK_KEY_Escape);
    EXPECT_FALSE(held.controller->hasDraft());
    EXPECT_EQ(held.controller->selectedIndex(), 1);

    Fixture c({}, Tool::corner);
    c.click({100, 100});
    c.click({300, 100});
    EXPECT_FALSE(c.state->keyDown(EditOverlayKey::enter, GDK_KEY_Return));
    c.state->keyUp(GDK_KEY_Return);
    EXPECT_EQ(c.controller->draftCorners().size(), 2u);
    c.click({300, 300});
    EXPECT_TRUE(c.state->keyDown(EditOverlayKey::enter, GDK_KEY_Return));
    EXPECT_EQ(c.calls.corners.size(), 1u);
    Fixture a({}, Tool::arc);
    EXPECT_TRUE(a.state->keyDown(EditOverlayKey::enter, GDK_KEY_Return));
    Fixture p({}, Tool::polygon);
    for (MarkPoint q : {MarkPoint{100, 100}, MarkPoint{300, 100}, MarkPoint{300, 300}}) p.click(q);
    EXPECT_FALSE(p.state->keyDown(EditOverlayKey::keypadEnter, GDK_KEY_KP_Enter));
    EXPECT_EQ(p.marks(), 0u);
}

TEST(EditOverlayWheel, ZoomAndPan) {
    struct Row {
        double dx, dy, zoom, target;
    };
    const Row rows[] = {{0, -120, 1.0, 1.2},   {0, 240, 1.0, 1 / 1.44}, {0, -240, 3.9, 4.0},
                        {0, -120, 4.0, 4.0},   {0, 120, 0.55, 0.5},     {-120, 0, 1.0, 1.2}};
    for (const Row& row : rows) {
        Fixture f;
        f.viewer.now.scale = row.zoom;
        EXPECT_TRUE(f.state->scroll(row.dx, row.dy, {110, 220}, {.ctrl = true}));
        ASSERT_EQ(f.viewer.zooms.size(), 1u);
        EXPECT_NEAR(f.viewer.zooms[0].first, row.target, 1e-9) << row.dy << " at " << row.zoom;
        expectNear(f.viewer.zooms[0].second, {100, 200});
    }
    for (double zoom : {1.0, 3.0}) {
        Fixture f;
        f.viewer.now = {zoom, 0, 0};
        f.state->scroll(0, 50, {0, 0}, {});
        EXPECT_DOUBLE_EQ(f.viewer.now.y, -50);
        EXPECT_DOUBLE_EQ(f.viewer.now.x, 0);
    }
    Fixture idle;
    idle.viewer.isReady = false;
    EXPECT_FALSE(idle.state->scroll(0, -120, {0, 0}, {.ctrl = true}));
    idle.state->scroll(0, 50, {0, 0}, {});
    EXPECT_TRUE(idle.viewer.zooms.empty());
    EXPECT_TRUE(idle.viewer.set.empty());
}

TEST(EditOverlayWheel, FillBrushWidth) {
    Fixture f;
    f.controller->setFillMM(3);
    f.controller->pageSize = {595, 842};
    EXPECT_NEAR(f.state->fillWidthPx({1190, 1684}), 34.015748, 1e-6);
    f.controller->pageSize = {0, 0};
    EXPECT_DOUBLE_EQ(f.state->fillWidthPx({1190, 1684}), 16);
}

TEST(EditOverlayBadges, PlacesAndMenus) {
    Fixture f({rect("a", {0.5, 0.0, 1.0, 0.4}), rect("b", {0.1, 0.1, 0.2, 0.2})});
    DrawingDisagreement full;
    full.message = "Wall reads 3.2 m";
    full.details = "more";
    full.expectedDrawingDisagreementKey = "k";
    full.useDrawingOutlinePath = "/p";
    DrawingDisagreement bare;
    f.controller->flagDisagreement({"a"}, full);
    f.controller->flagDisagreement({"b"}, bare);
    const auto badges = disagreementBadges(*f.controller, {400, 300});
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0].name(), "mark_disagreement_a");
    expectNear(badges[0].topLeft, {400 - 11, -11});
    std::vector<std::string> values;
    for (const auto& e : disagreementMenu(badges[0])) values.push_back(e.value);
    EXPECT_EQ(values, (std::vector<std::string>{"", "keep_mine", "use_drawing", "details"}));
    const auto bareMenu = disagreementMenu(badges[1]);
    ASSERT_EQ(bareMenu.size(), 1u);
    EXPECT_EQ(bareMenu[0].text, DrawingDisagreement::defaultMessage);
}

TEST(EditOverlayCard, Placement) {
    struct Row {
        MarkPoint hover;
        MarkSize size;
        double left;
        std::optional<double> top, bottom;
    };
    const Row rows[] = {{{100, 300}, {1000, 600}, 116, 316, std::nullopt},
                        {{100, 301}, {1000, 600}, 116, std::nullopt, 315},
                        {{800, 100}, {1000, 600}, 524, 116, std::nullopt},
                        {{100, 100}, {300, 600}, 0, 116, std::nullopt}};
    for (const Row& row : rows) {
        const auto place = candidateCardPlace(row.hover, row.size);
        EXPECT_DOUBLE_EQ(place.left, row.left);
        EXPECT_EQ(place.top, row.top);
        EXPECT_EQ(place.bottom, row.bottom);
    }
}

TEST(EditOverlayCard, Texts) {
    const auto lineOf = [](const std::vector<CandidateCardLine>& lines, const std::string& key) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.key == key) out.push_back(l.text);
        return out;
    };
    DrawingCandidate wall;
    wall.kind = CandidateKind::wall;
    wall.lengthM = 12.4;
    wall.thicknessMM = 229.5;
    wall.filable = true;
    for (int i = 0; i < 6; ++i) wall.sides.push_back({false, {"Room " + std::to_string(i)}, 0});
    wall.sides[0] = {true, {"Kitchen"}, 3.5};
    auto lines = candidateCardLines(wall, false, nullptr);
    EXPECT_EQ(lineOf(lines, "candidate-card-key"), std::vector<std::string>{"no key"});
    EXPECT_EQ(lineOf(lines, "candidate-card-figure"), std::vector<std::string>{"12.40 m long"});
    EXPECT_EQ(lineOf(lines, "candidate-card-thickness"), std::vector<std::string>{"230 mm thick"});
    EXPECT_EQ(lineOf(lines, "candidate-card-side"),
              (std::vector<std::string>{"Outside · 3.50 m", "Room 1", "Room 2", "Room 3"}));
    EXPECT_EQ(lineOf(lines, ""), std::vector<std::string>{"+2 more"});
    EXPECT_EQ(lineOf(lines, "candidate-card-status"), std::vector<std::string>{"Click to choose"});
    wall.thicknessMM = 0;
    EXPECT_TRUE(lineOf(candidateCardLines(wall, false, nullptr), "candidate-card-thickness").empty());

    DrawingCandidate door;
    door.kind = CandidateKind::opening;
    door.id = "d1";
    door.widthM = 0.9;
    door.openingKind = "door";
    DrawingCandidate room;
    room.kind = CandidateKind::space;
    room.areaM2 = 14.2;
    room.lengthM = 15.6;
    DrawingCandidate unkeyed = wall;
    unkeyed.filable = false;
    EXPECT_EQ(candidateCardFigure(door), "0.90 m wide door");
    EXPECT_EQ(candidateCardFigure(room), "14.20 m² · 15.60 m round");
    EXPECT_EQ(candidateCardStatus(door, false, nullptr), "Filed under its wall");
    EXPECT_EQ(candidateCardStatus(door, false, &wall), "Click to choose its wall");
    EXPECT_EQ(candidateCardStatus(door, true, &wall), "Chosen to file");
    EXPECT_EQ(candidateCardStatus(room, false, nullptr), "A room: measure it with the page spaces tool");
    EXPECT_EQ(candidateCardStatus(unkeyed, false, nullptr), "No key on record: read the page again to file it");
}

}  // namespace
}  // namespace quillory::edit_overlay_state_testing
