#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include "engine/async/clock.h"

#include <cmath>
#include <limits>

namespace quillory::mark_editor_test {
namespace {


// ---- Sessions, tools, selection and undo ----

TEST(MarkEditorUndo, EmptyHistoryAndRedoAfterANewStepDoNothing) {
    Editor e;
    e.start({line("a", {0.1, 0.1}, {0.2, 0.2})});
    e->undo();
    e->redo();
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a"}));

    Access::add(e.editor, line("b", {0.3, 0.3}, {0.4, 0.4}));
    e->undo();
    EXPECT_EQ(Access::redoDepth(e.editor), 1u);
    Access::add(e.editor, line("c", {0.3, 0.3}, {0.4, 0.4}));
    e.log.clear();
    e->redo();
    EXPECT_FALSE(e->canRedo());
    EXPECT_EQ(e.effects(), (Effects{0, 0, 1, 0}));
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a", "c"}));
}

TEST(MarkEditorUndo, UndoOfAnAddRestoresTheListAndClearsSelectionAndDrafts) {
    Editor e;
    e.start({line("a", {0.1, 0.1}, {0.2, 0.2})});
    Access::add(e.editor, line("b", {0.3, 0.3}, {0.4, 0.4}));
    e->select(1);
    e->setTool(PdfMeasureTool::select);
    Access::placeVertex(e.editor, {0.5, 0.5});
    e.log.clear();

    e->undo();
    EXPECT_EQ(e.log, (std::vector<std::string>{"notify", "changed"}));
    EXPECT_EQ(e.effects(), (Effects{1, 1, 0, 1}));
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_FALSE(e->hasDraft());

    e.log.clear();
    e->redo();
    EXPECT_EQ(e.effects(), (Effects{1, 1, 1, 0}));
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a", "b"}));
}

TEST(MarkEditorTools, TheSameToolKeepsDraftsAnotherDropsThemAndLeavingSelectDropsTheSelection) {
    Editor e;
    e.start({line("a", {0.1, 0.1}, {0.2, 0.2})});
    e->setTool(PdfMeasureTool::polygon);
    Access::placeVertex(e.editor, {0.5, 0.5});
    e.log.clear();
    e->setTool(PdfMeasureTool::polygon);
    EXPECT_TRUE(e->hasDraft());
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));

    e->setTool(PdfMeasureTool::line);
    EXPECT_FALSE(e->hasDraft());
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));

    e->setTool(PdfMeasureTool::select);
    e->select(0);
    e.log.clear();
    e->setTool(PdfMeasureTool::rectangle);
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));
}

TEST(MarkEditorTools, OnlyTheirOwnToolsKeepPageSpacesAndCandidatePicks) {
    Editor e;
    e.start({});
    DrawingCandidatesResult candidates;
    DrawingCandidate wall;
    wall.id = "w1";
    wall.filable = true;
    candidates.candidates = {wall};
    e->setTool(PdfMeasureTool::candidates);
    e->setCandidates(candidates);
    e->toggleCandidatePick(wall);
    e->setPageSpaces(PageSpacesResult{});
    e->setTool(PdfMeasureTool::space);
    EXPECT_TRUE(e->pageSpaces().has_value());
    EXPECT_TRUE(e->candidatePicks().empty());
    e->setTool(PdfMeasureTool::line);
    EXPECT_FALSE(e->pageSpaces().has_value());
    EXPECT_TRUE(e->candidates().has_value());
}

TEST(MarkEditorSelection, DeleteSelectedRemovesTheWholeGroupInOneStep) {
    struct Case {
        const char* name;
        std::optional<MarkIndex> selected;
        std::vector<std::string> left;
        Effects effects;
    };
    const std::vector<Case> cases = {
        {"a group wherever its members lie", 2, {"b", "d", "e"}, {1, 1, 1, 0}},
        {"blanks are no group", 3, {"a", "b", "c", "e"}, {1, 1, 1, 0}},
        {"nothing selected", std::nullopt, {"a", "b", "c", "d", "e"}, {0, 0, 0, 0}},
        {"an index outside the list", 9, {"a", "b", "c", "d", "e"}, {0, 0, 0, 0}},
        {"a negative index", -1, {"a", "b", "c", "d", "e"}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start({line("a", {0, 0}, {0.1, 0.1}, {{"group", " g1 "}}), line("b", {0, 0}, {0.1, 0.1}),
                 line("c", {0, 0}, {0.1, 0.1}, {{"group", "g1"}}), line("d", {0, 0}, {0.1, 0.1}, {{"group", "  "}}),
                 line("e", {0, 0}, {0.1, 0.1}, {{"group", "  "}})});
        e->select(c.selected);
        e.log.clear();
        e->deleteSelected();
        EXPECT_EQ(idsOf(e->annotations()), c.left);
        EXPECT_EQ(e.effects(), c.effects);
        EXPECT_EQ(e->selectedAnnotation(), nullptr);
    }
}

TEST(MarkEditorSelection, SelectByIdAndOutOfRangeReaders) {
    Editor e;
    e.start({line("a", {0, 0}, {0.1, 0.1}), line("b", {0, 0}, {0.1, 0.1})});
    e->selectById("b");
    EXPECT_EQ(e->selectedIndex(), 1);
    EXPECT_EQ(e->selectedAnnotation()->id, "b");
    e.log.clear();
    e->selectById("b");
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));
    e->selectById("unknown");
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));
    e->select(5);
    EXPECT_EQ(e->selectedAnnotation(), nullptr);
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    e->select(-1);
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_TRUE(Access::groupIndices(e.editor, -1).empty());
    EXPECT_TRUE(Access::groupIndices(e.editor, 2).empty());
}

TEST(MarkEditorScale, ThicknessOnScreen) {
    struct Case {
        const char* name;
        std::optional<double> scale;
        double pageWidth;
        double expected;
    };
    const std::vector<Case> cases = {
        {"200 mm at 1:100 on a 595 pt page in 1190 px", 100, 595, 200.0 / 100 * 72 / 25.4 * 2},
        {"no candidates", std::nullopt, 595, 0},
        {"scale 0", 0, 595, 0},
        {"scale -1", -1, 595, 0},
        {"scale NaN", kNaN, 595, 0},
        {"page width 0", 100, 0, 0},
        {"page width NaN", 100, kNaN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e->pageSize = {c.pageWidth, 842};
        e->viewSize = {1190, 1684};
        if (c.scale) e->setCandidates(DrawingCandidatesResult{.scaleDenominator = *c.scale});
        EXPECT_NEAR(e->thicknessPx(200), c.expected, 1e-9);
    }
    EXPECT_NEAR(200.0 / 100 * 72 / 25.4 * 2, 11.34, 0.005);
}

TEST(MarkEditorSessions, StartingAgainKeepsNoHistoryAndDropsWhatBelongsToThePage) {
    Editor e;
    e.start({line("a", {0, 0}, {0.1, 0.1})});
    Access::add(e.editor, line("b", {0, 0}, {0.1, 0.1}));
    e->undo();
    Access::add(e.editor, line("c", {0, 0}, {0.1, 0.1}));
    e->setTool(PdfMeasureTool::space);
    PageSpace space;
    space.index = 4;
    e->setPageSpaces(PageSpacesResult{.spaces = {space}});
    e->toggleSpacePick(space);
    e->setCandidates(DrawingCandidatesResult{});
    e->setWallsView(true);
    e->setPendingPick(MarkPoint{0.5, 0.5});

    e.start({line("a", {0, 0}, {0.1, 0.1})});
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->canRedo());
    EXPECT_FALSE(e->pageSpaces().has_value());
    EXPECT_TRUE(e->spacePicks().empty());
    EXPECT_FALSE(e->candidates().has_value());
    EXPECT_EQ(e->tool(), PdfMeasureTool::select);
    EXPECT_TRUE(e->wallsView());
    EXPECT_TRUE(e->pendingPick().has_value());
    EXPECT_EQ(e->pageNumber(), 1);

    e->endSession();
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));
    EXPECT_TRUE(e->annotations().empty());
    EXPECT_FALSE(e->wallsView());
    EXPECT_EQ(e->pageNumber(), std::nullopt);
    EXPECT_EQ(e->scaleDenominator(), std::nullopt);
}

TEST(MarkEditorCopies, AMovedCopyDropsTheSnapRecordAndMeasurementsAPaintOnlyCopyKeepsThem) {
    auto snapped = line("a", {0.1, 0.2}, {0.3, 0.4}, {{"snap", {{"source", "vector"}}}, {"sourceCandidate", "k1"},
                                                     {"layer", "Walls"}});
    snapped->measurements.push_back(vondi::MarkMeasurement{.id = "m1", .value = 2});
    snapped->label = "North wall";

    const auto moved = std::dynamic_pointer_cast<vondi::LinearAnnotation>(
        Access::clone(snapped, {.delta = {0.1, 0}}));
    ASSERT_TRUE(moved);
    EXPECT_NE(moved, snapped);
    EXPECT_EQ(moved->id, "a");
    EXPECT_NEAR(moved->startPoint.x, 0.2, 1e-12);
    EXPECT_NEAR(moved->endPoint.x, 0.4, 1e-12);
    EXPECT_EQ(moved->metadata, (Json{{"layer", "Walls"}}));
    EXPECT_TRUE(moved->measurements.empty());
    EXPECT_EQ(moved->label, "North wall");

    vondi::AnnotationPaint red{0xFFFF0000u, 2.0f, vondi::PaintingStyle::stroke};
    const AnnotationPtr painted = Access::clone(snapped, {.paint = red});
    EXPECT_EQ(painted->paint, red);
    EXPECT_EQ(painted->metadata, snapped->metadata);
    EXPECT_EQ(painted->measurements.size(), 1u);

    const AnnotationPtr unlabelled = Access::clone(snapped, {.label = std::optional<std::string>()});
    EXPECT_EQ(unlabelled->label, std::nullopt);

    const auto polygon = freeform("p", {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, true);
    const auto shifted = std::dynamic_pointer_cast<vondi::FreeformAnnotation>(
        Access::clone(polygon, {.delta = {0, 0.5}}));
    ASSERT_TRUE(shifted);
    EXPECT_TRUE(shifted->isClosed);
    EXPECT_NEAR(shifted->points[2].y, 0.7, 1e-12);
}

TEST(MarkEditorCopies, ClampingAndLocalIds) {
    EXPECT_EQ(Access::clamped({1.02, -0.01}), (MarkPoint{1, 0}));
    engine::ScopedVirtualClock clock;
    clock->advance(std::chrono::microseconds(2500));
    Editor e;
    e.start({line("a", {0, 0}, {0.1, 0.1}), line("b", {0, 0}, {0.1, 0.1})});
    EXPECT_EQ(Access::newId(e.editor), "annotation_2_1767225600002");
}

// ---- Colours, layers and properties ----

TEST(MarkEditorColours, WithoutLayersNewMarksCycleThroughThePalette) {
    Editor e;
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 9; ++i) {
        colours.push_back(Access::newPaint(e.editor).color);
        Access::advancePalette(e.editor);
    }
    EXPECT_EQ(colours[0], 0xFFE53935u);
    EXPECT_EQ(colours[1], 0xFF1E88E5u);
    EXPECT_EQ(colours[2], 0xFF43A047u);
    EXPECT_EQ(colours[8], 0xFFE53935u);
    const vondi::AnnotationPaint paint = Access::newPaint(e.editor);
    EXPECT_EQ(paint.strokeWidth, 3.0f);
    EXPECT_EQ(paint.style, vondi::PaintingStyle::stroke);
}

TEST(MarkEditorColours, ANamedLayerRemembersItsFirstColourAndThePaletteStops) {
    Editor e;
    e.layer = {"Walls", std::nullopt};
    EXPECT_EQ(Access::newPaint(e.editor).color, 0xFFE53935u);
    Access::advancePalette(e.editor);
    EXPECT_EQ(Access::newPaint(e.editor).color, 0xFFE53935u);
    Access::advancePalette(e.editor);
    e.layer = {};
    EXPECT_EQ(e->drawColor(), 0xFFE53935u);
    e.layer = {"Roof", 0xFF123456u};
    EXPECT_EQ(e->drawColor(), 0xFF123456u);
}

TEST(MarkEditorColours, APickedColourWinsOnItsLayerAndElsewhereOnlyWithoutALayerColour) {
    Editor e;
    e.layer = {"A", std::nullopt};
    e->setDrawColor(0xFF00FF00u);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));
    EXPECT_EQ(e->drawColor(), 0xFF00FF00u);
    e.layer = {"B", std::nullopt};
    EXPECT_EQ(e->drawColor(), 0xFF00FF00u);
    e.layer = {"B", 0xFF0000FFu};
    EXPECT_EQ(e->drawColor(), 0xFF0000FFu);
    e.layer = {"A", 0xFF0000FFu};
    EXPECT_EQ(e->drawColor(), 0xFF00FF00u);

    e.layer = {"A", std::nullopt};
    e.log.clear();
    e->setDrawColor(0xFF00FF00u);
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));
}

TEST(MarkEditorColours, RecolouringASelectionIsOneStepUnlessItHasTheColourAlready) {
    Editor e;
    auto a = line("a", {0, 0}, {0.1, 0.1}, {{"group", "g"}});
    a->paint.strokeWidth = 0;
    e.start({a, line("b", {0, 0}, {0.1, 0.1}, {{"group", "g"}}), line("c", {0, 0}, {0.1, 0.1})});
    e->select(1);
    e.log.clear();
    e->setDrawColor(0xFF112233u);
    EXPECT_EQ(e.effects(), (Effects{1, 1, 1, 0}));
    const auto marks = e->annotations();
    EXPECT_EQ(marks[0]->paint.color, 0xFF112233u);
    EXPECT_EQ(marks[0]->paint.strokeWidth, 3.0f);
    EXPECT_EQ(marks[1]->paint.color, 0xFF112233u);
    EXPECT_EQ(marks[1]->paint.strokeWidth, 1.0f);
    EXPECT_EQ(marks[2]->paint.color, 0xFF000000u);
    EXPECT_EQ(e->drawColor(), 0xFFE53935u);

    e.log.clear();
    e->setDrawColor(0xFF112233u);
    EXPECT_EQ(e.effects(), (Effects{0, 0, 1, 0}));
}

TEST(MarkEditorProperties, FillThickness) {
    struct Case {
        double value;
        double stored;
        int notified;
    };
    const std::vector<Case> cases = {
        {0.1, 0.5, 1}, {25, 20, 1}, {20, 20, 0}, {7.5, 7.5, 1}, {7.5, 7.5, 0},
        {kNaN, 7.5, 0}, {std::numeric_limits<double>::infinity(), 7.5, 0},
    };
    Editor e;
    EXPECT_EQ(e->fillMM(), 3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        e.log.clear();
        e->setFillMM(c.value);
        EXPECT_EQ(e->fillMM(), c.stored);
        EXPECT_EQ(e.effects(), (Effects{c.notified, 0, 0, 0}));
    }
}

TEST(MarkEditorProperties, RenamingAndGroupingTheBoxPicks) {
    struct Case {
        const char* name;
        MarkRect box;
        std::size_t renamed;
        std::vector<std::optional<std::string>> renamedLabels;
        std::size_t grouped;
        std::vector<std::optional<std::string>> groupedLabels;
    };
    const std::optional<std::string> none;
    const std::vector<Case> cases = {
        {"no picks", {0.8, 0.8, 0.9, 0.9}, 0, {"A", "B", "C", "D"}, 0, {"A", "B", "C", "D"}},
        {"one pick", {0, 0, 0.15, 0.15}, 1, {"Run", "B", "C", "D"}, 0, {"A", "B", "C", "D"}},
        {"three picks", {0, 0, 0.5, 0.5}, 3, {"Run", none, none, "D"}, 3, {"A", none, none, "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ScopedVirtualClock clock;
        const auto marks = [] {
            std::vector<AnnotationPtr> list;
            double at = 0.05;
            for (const char* label : {"A", "B", "C"}) {
                auto mark = line(std::string("id") + label, {at, at}, {at + 0.05, at + 0.05});
                mark->label = label;
                list.push_back(mark);
                at += 0.15;
            }
            auto outside = line("idD", {0.6, 0.6}, {0.7, 0.7});
            outside->label = "D";
            list.push_back(outside);
            return list;
        };
        const auto labels = [](const std::vector<AnnotationPtr>& list) {
            std::vector<std::optional<std::string>> out;
            for (const AnnotationPtr& mark : list) out.push_back(mark->label);
            return out;
        };

        Editor e;
        e.start(marks());
        e->pickIn(c.box);
        e.log.clear();
        EXPECT_EQ(e->renameBoxPicks("Run"), c.renamed);
        EXPECT_EQ(labels(e->annotations()), c.renamedLabels);
        const Effects renamedEffects = c.renamed ? Effects{1, 1, 1, 0} : Effects{};
        EXPECT_EQ(e.effects(), renamedEffects);

        e.start(marks());
        e->pickIn(c.box);
        e.log.clear();
        EXPECT_EQ(e->groupBoxPicks(std::nullopt), c.grouped);
        EXPECT_EQ(labels(e->annotations()), c.groupedLabels);
        const Effects groupedEffects = c.grouped ? Effects{1, 1, 1, 0} : Effects{};
        EXPECT_EQ(e.effects(), groupedEffects);
        std::size_t inGroup = 0;
        for (const AnnotationPtr& mark : e->annotations()) {
            if (mark->metadata.contains("group")) {
                EXPECT_EQ(mark->metadata["group"], "grouped_1767225600000000");
                ++inGroup;
            }
        }
        EXPECT_EQ(inGroup, c.grouped);
        EXPECT_EQ(e->boxPicks().size(), c.renamed);
    }
}

TEST(MarkEditorProperties, DeletingTheBoxPicksClearsPicksAndSelection) {
    Editor e;
    e.start({line("a", {0.05, 0.05}, {0.1, 0.1}), line("b", {0.6, 0.6}, {0.7, 0.7}),
             line("c", {0.05, 0.05}, {0.1, 0.1})});
    EXPECT_EQ(e->deleteBoxPicks(), 0u);
    EXPECT_EQ(e->pickIn({0, 0, 0.5, 0.5}), 2u);
    e->select(1);
    e.log.clear();
    EXPECT_EQ(e->deleteBoxPicks(), 2u);
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(e->boxPicks().empty());
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_EQ(e.effects(), (Effects{1, 1, 1, 0}));
}

TEST(MarkEditorProperties, SurfacePitch) {
    struct Step {
        std::optional<double> set;
        std::optional<double> readBack;
        std::size_t undoDepth;
    };
    const std::vector<Step> steps = {
        {std::nullopt, std::nullopt, 0},  // nothing to clear: no step
        {90, std::nullopt, 1},
        {0, std::nullopt, 2},
        {30, 30, 3},
        {30, 30, 4},  // the same pitch again is a step
        {kNaN, 30, 4},
        {std::numeric_limits<double>::infinity(), 30, 4},
        {std::nullopt, std::nullopt, 5},
    };
    Editor e;
    e.start({rect("roof", {0.1, 0.1, 0.4, 0.4}, {{"group", "g"}}), rect("other", {0.5, 0.5, 0.6, 0.6}, {{"group", "g"}})});
    e->setSelectedPitchDegrees(30);
    EXPECT_FALSE(e->canUndo());
    e->select(0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set ? *s.set : -1);
        e->setSelectedPitchDegrees(s.set);
        EXPECT_EQ(e->selectedPitchDegrees(), s.readBack);
        EXPECT_EQ(Access::undoDepth(e.editor), s.undoDepth);
    }
    EXPECT_FALSE(e->annotations()[1]->metadata.contains("pitchDegrees"));
}

// ---- Picks ----

DrawingCandidate candidate(std::string id, CandidateKind kind, bool filable, std::string host = "") {
    DrawingCandidate c;
    c.id = std::move(id);
    c.kind = kind;
    c.filable = filable;
    c.hostWallId = std::move(host);
    return c;
}

TEST(MarkEditorPicks, AnOpeningPicksItsHostWall) {
    Editor e;
    const DrawingCandidate wall = candidate("w1", CandidateKind::wall, true);
    const DrawingCandidate opening = candidate("o1", CandidateKind::opening, false, "w1");
    const DrawingCandidate orphan = candidate("o2", CandidateKind::opening, true, "w2");
    const DrawingCandidate room = candidate("s1", CandidateKind::space, true);
    e->setCandidates(DrawingCandidatesResult{.candidates = {wall, opening, orphan, room,
                                                             candidate("w2", CandidateKind::wall, false)}});
    e.log.clear();
    EXPECT_TRUE(e->toggleCandidatePick(opening));
    EXPECT_EQ(e->candidatePicks(), (std::vector<std::string>{"w1"}));
    EXPECT_EQ(e->pickedCandidates().at(0).id, "w1");
    EXPECT_TRUE(e->toggleCandidatePick(wall));
    EXPECT_TRUE(e->candidatePicks().empty());
    EXPECT_EQ(e.effects(), (Effects{2, 0, 0, 0}));

    EXPECT_FALSE(e->toggleCandidatePick(orphan));
    EXPECT_FALSE(e->toggleCandidatePick(room));
    EXPECT_EQ(e.effects(), (Effects{2, 0, 0, 0}));

    e->toggleCandidatePick(wall);
    e->setCandidates(e->candidates());
    EXPECT_TRUE(e->candidatePicks().empty());
}

TEST(MarkEditorPicks, BoxSelection) {
    Editor e;
    e.start({rect("inside", {0.1, 0.1, 0.2, 0.2}), line("member", {0.15, 0.15}, {0.18, 0.18}, {{"group", "g"}}),
             rect("away", {0.7, 0.7, 0.9, 0.9}, {{"group", "g"}}),
             rect("onRightEdge", {0.3, 0.1, 0.5, 0.2}), rect("reversed", {0.45, 0.45, 0.35, 0.35})});
    e->select(0);
    e.log.clear();

    // Takes nothing: the selection stays and nobody hears of it.
    EXPECT_EQ(e->pickIn({0.6, 0.0, 0.65, 0.05}), 0u);
    EXPECT_EQ(e->selectedIndex(), 0);
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));

    // One member of a group takes the group; the right edge is exclusive.
    EXPECT_EQ(e->pickIn({0.5, 0.5, 0.0, 0.0}), 4u);
    EXPECT_EQ(e->boxPicks(), (std::vector<std::string>{"inside", "member", "away", "reversed"}));
    EXPECT_EQ(e->selectedIndex(), std::nullopt);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));

    EXPECT_EQ(e->pickIn({0, 0, 0.5, 0.5}), 4u);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));

    EXPECT_EQ(e->pickIn({0, 0, 0.5000001, 0.5}), 5u);
    e->clearBoxPicks();
    e->clearBoxPicks();
    EXPECT_EQ(e.effects(), (Effects{3, 0, 0, 0}));
}

TEST(MarkEditorPicks, CombinedShapesKeepTheirOrderAndSkipMarksWithoutARing) {
    Editor e;
    const Json holes = {{"holes", Json::array({Json::array({Json{{"x", 0.1}, {"y", 0.1}}, Json{{"x", 0.2}, {"y", 0.1}},
                                                            Json{{"x", 0.2}, {"y", 0.2}}}),
                                               Json::array({Json{{"x", 0.1}, {"y", 0.1}}})})}};
    e.start({freeform("open", {{0, 0}, {1, 0}, {1, 1}}, false), rect("room", {0.5, 0.5, 0.1, 0.1}, holes),
             oval("oval", {0, 0, 1, 1}), freeform("text", {{0, 0}, {1, 0}, {1, 1}}, true, {{"type", "text"}}),
             freeform("poly", {{0, 0}, {1, 0}, {1, 1}}, false, {{"type", "polygon"}}),
             freeform("thin", {{0, 0}, {1, 0}}, true)});
    for (const char* id : {"poly", "open", "room", "oval", "text", "thin", "missing"}) e->toggleCombinePick(id);
    const std::vector<PickedShape> shapes = e->combinePickedShapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].points.size(), 3u);
    EXPECT_TRUE(shapes[0].holes.empty());
    EXPECT_EQ(shapes[1].points, (std::vector<MarkPoint>{{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}}));
    EXPECT_EQ(shapes[1].holes.size(), 1u);

    e->select(2);
    EXPECT_FALSE(e->selectedEnclosesArea());
    e->select(1);
    EXPECT_TRUE(e->selectedEnclosesArea());
}

TEST(MarkEditorPicks, LookupsWaitForLayoutAndThePendingPickNotifiesOnChange) {
    Editor e;
    DrawingCandidate wall = candidate("w1", CandidateKind::wall, true);
    wall.chain = {{0.1, 0.5}, {0.9, 0.5}};
    e->setCandidates(DrawingCandidatesResult{.scaleDenominator = 100, .candidates = {wall}});
    EXPECT_EQ(e->candidateAt({0.5, 0.5}), std::nullopt);
    EXPECT_EQ(e->candidateSnapAt({0.5, 0.5}), std::nullopt);
    e->viewSize = {1000, 1000};
    e->pageSize = {595, 842};
    ASSERT_TRUE(e->candidateAt({0.5, 0.505}).has_value());
    EXPECT_EQ(e->candidateAt({0.5, 0.505})->id, "w1");
    EXPECT_EQ(e->candidateSnapAt({0.5, 0.505})->kind, SnapKind::edge);
    EXPECT_EQ(e->spaceAt({0.5, 0.5}), std::nullopt);
    // Walls are hit within their drawn thickness: 2 m at 1:100 is about 95 px here.
    EXPECT_EQ(e->candidateAt({0.5, 0.53}), std::nullopt);
    wall.thicknessMM = 2000;
    e->setCandidates(DrawingCandidatesResult{.scaleDenominator = 100, .candidates = {wall}});
    EXPECT_TRUE(e->candidateAt({0.5, 0.53}).has_value());

    e.log.clear();
    e->setPendingPick(MarkPoint{0.3, 0.3});
    e->setPendingPick(MarkPoint{0.3, 0.3});
    e->setPendingPick(std::nullopt);
    e->setWallsView(true);
    e->setWallsView(true);
    EXPECT_EQ(e.effects(), (Effects{3, 0, 0, 0}));

    e.start({line("filed", {0, 0}, {1, 1})});
    wall.markId = "filed";
    EXPECT_EQ(e->markIndexOfWall(wall), 0);
    wall.markId = "";
    EXPECT_EQ(e->markIndexOfWall(wall), std::nullopt);
}

TEST(MarkEditorPicks, PickedSpacesFollowPickOrderAndTheLaterOfEqualIndexes) {
    Editor e;
    PageSpace a;
    a.index = 1;
    a.labels = {"Kitchen"};
    PageSpace b;
    b.index = 2;
    PageSpace c;
    c.index = 1;
    c.labels = {"Hall"};
    e->setTool(PdfMeasureTool::space);
    e->setPageSpaces(PageSpacesResult{.spaces = {a, b, c}});
    e->toggleSpacePick(b);
    e->toggleSpacePick(a);
    e->toggleSpacePick(PageSpace{.index = 9});
    const auto picked = e->pickedSpaces();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].index, 2);
    EXPECT_EQ(picked[1].name(), "Hall");
    e->cancelDrafts();
    EXPECT_TRUE(e->spacePicks().empty());
}

}  // namespace
}  // namespace quillory::mark_editor_test
