/*
 * Drives a PainterController directly, without a widget, through calls from code and through
 * pointer gestures. The history tests check that a call that changes the list is one undo step and
 * that it is announced to listeners but not reported as created or deleted. The gesture tests use
 * Reports to see what pointer work creates and deletes. kinds reduces the list to names so that
 * its order can be compared, with a length checked where two lines would look alike.
 */
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

namespace vondi::painter {
namespace {

LineDrawable line(double x, double y, double length) { return {.position = {x, y}, .length = length}; }
RectangleDrawable rect(double x, double y, double w, double h) { return {.position = {x, y}, .size = {w, h}}; }

std::vector<std::string> kinds(const PainterController& c) {
    std::vector<std::string> out;
    for (const auto& d : c.drawables()) out.emplace_back(drawableKindName(d));
    return out;
}

using Kinds = std::vector<std::string>;

// The callbacks capture this and append to events, so a Reports must stay where it was built.
// events is declared before the subscriptions, so it exists before them and is destroyed after
// them.
struct Reports {
    std::vector<std::string> events;
    engine::Subscription created, deleted;
    explicit Reports(PainterController& c)
        : created(c.onDrawableCreated([this](const Drawable& d) { events.push_back("created " + std::string(drawableKindName(d))); })),
          deleted(c.onDrawableDeleted([this](const Drawable& d) { events.push_back("deleted " + std::string(drawableKindName(d))); })) {}
};

TEST(PainterHistory, AddListThenUndoRemovesAllOfItAndRedoBringsItBack) {
    PainterController c;
    c.addDrawables({line(0, 0, 10), rect(5, 5, 2, 2), line(9, 9, 1)});
    c.addDrawable(rect(1, 1, 1, 1));
    c.undo();
    EXPECT_EQ(kinds(c), (Kinds{"line", "rectangle", "line"}));
    c.undo();
    EXPECT_TRUE(c.drawables().empty());
    c.redo();
    EXPECT_EQ(kinds(c), (Kinds{"line", "rectangle", "line"}));
}

TEST(PainterHistory, RemoveClearUndoRedoRestoreOrderAndPositions) {
    PainterController c;
    c.addDrawables({line(0, 0, 1), rect(0, 0, 1, 1), line(0, 0, 2)});
    c.removeDrawable(1);
    EXPECT_EQ(kinds(c), (Kinds{"line", "line"}));
    c.clearDrawables();
    EXPECT_TRUE(c.drawables().empty());
    c.undo();
    EXPECT_EQ(kinds(c), (Kinds{"line", "line"}));
    c.undo();
    ASSERT_EQ(kinds(c), (Kinds{"line", "rectangle", "line"}));
    // Both lines have the same kind, so the length shows that the right one came back last.
    EXPECT_EQ(std::get<LineDrawable>(c.drawables()[2]).length, 2);
    c.redo();
    c.redo();
    EXPECT_TRUE(c.drawables().empty());
    c.redo();  // nothing left to redo
    EXPECT_TRUE(c.drawables().empty());
}

TEST(PainterHistory, NewStepAfterUndoDropsTheRedo) {
    PainterController c;
    c.addDrawable(line(0, 0, 1));
    c.addDrawable(line(0, 0, 2));
    c.undo();
    EXPECT_TRUE(c.canRedo());
    c.addDrawable(rect(0, 0, 1, 1));
    EXPECT_FALSE(c.canRedo());
    // A redo that survived the new step would bring the second line back; the list must keep the
    // rectangle instead.
    c.redo();
    EXPECT_EQ(kinds(c), (Kinds{"line", "rectangle"}));
}

TEST(PainterHistory, ProgrammaticStepsReportNothingButNotifyChanges) {
    PainterController c;
    Reports reports(c);
    int notices = 0;
    auto sub = c.addListener([&] { ++notices; });
    c.addDrawables({line(0, 0, 1), line(0, 0, 2)});
    c.removeDrawable(0);
    c.clearDrawables();
    c.undo();
    c.redo();
    EXPECT_TRUE(reports.events.empty());
    // One notice for each of the five calls; adding a list of two counts once.
    EXPECT_EQ(notices, 5);
}

TEST(PainterHistory, UndoAndRedoOnAnEmptyHistoryDoNothing) {
    // Drawables passed to the constructor are no history step, so the first undo has nothing to
    // take back.
    PainterController c({line(0, 0, 1)});
    int notices = 0;
    auto sub = c.addListener([&] { ++notices; });
    c.undo();
    c.redo();
    c.clearDrawables();
    c.undo();
    c.undo();
    EXPECT_EQ(kinds(c), (Kinds{"line"}));
    EXPECT_EQ(notices, 2);  // the clear and its undo
}

TEST(PainterHistory, RemoveOutOfRangeAndClearOfNothingAddNoStep) {
    PainterController c;
    c.removeDrawable(0);
    c.clearDrawables();
    EXPECT_FALSE(c.canUndo());
}

TEST(PainterGestures, EraseAcrossTwoOfThreeIsOneStepWithTwoReports) {
    PainterController c;
    c.addDrawables({line(50, 10, 40), rect(50, 50, 20, 20), line(50, 90, 40)});
    PainterSettings s;
    s.freeStyle = {.mode = FreeStyleMode::erase, .strokeWidth = 6};
    c.setSettings(s);
    Reports reports(c);
    // Positions are centres: the first line lies along y 10 and the rectangle spans y 40 to 60, so
    // the moves to 30 and 55 touch both. The last line, at y 90, is still 30 away from the
    // release.
    c.pointerDown({50, 0});
    c.pointerMove({50, 30});
    c.pointerMove({50, 55});
    // The touched indices are only marked at this point; the list shrinks on release, so a single
    // undo restores both.
    EXPECT_EQ(c.pendingErase(), (std::vector<std::size_t>{0, 1}));
    c.pointerUp({50, 60});
    EXPECT_EQ(kinds(c), (Kinds{"line"}));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"deleted line", "deleted rectangle"}));
    c.undo();
    EXPECT_EQ(kinds(c), (Kinds{"line", "rectangle", "line"}));
}

TEST(PainterGestures, EraseGestureEndsWhenTheListChangesUnderIt) {
    // A reload or a removal from code while the eraser is held shifts the
    // indices it passed over; the release must remove nothing it did not touch.
    using Change = void (*)(PainterController&);
    const std::vector<std::pair<std::string, Change>> cases{
        {"cleared", [](PainterController& c) { c.clearDrawables(); }},
        {"replaced", [](PainterController& c) { c.setDrawables({line(500, 500, 1)}); }},
        {"removed", [](PainterController& c) { c.removeDrawable(0); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        PainterController c(PainterSettings{.freeStyle = {.mode = FreeStyleMode::erase, .strokeWidth = 6}},
                            {line(50, 10, 40), line(50, 50, 40), line(50, 90, 40)});
        Reports reports(c);
        c.pointerDown({50, 85});
        // Crossing y 90 marks index 2. Removing index 0 then moves that line to index 1, while
        // clearing or replacing the list leaves no index 2 at all.
        c.pointerMove({50, 95});
        ASSERT_EQ(c.pendingErase(), (std::vector<std::size_t>{2}));
        const auto before = c.drawables().size();
        change(c);
        const auto after = c.drawables().size();
        EXPECT_TRUE(c.pendingErase().empty());
        // The pointer is still down here, but the change ended the gesture, so the rest of the
        // press neither erases nor reports.
        c.pointerMove({50, 96});
        c.pointerUp({50, 97});
        EXPECT_EQ(c.drawables().size(), after) << before;
        EXPECT_TRUE(reports.events.empty());
    }
}

TEST(PainterGestures, StrokeDropsPointsCloserThanHalfAPixel) {
    PainterController c(PainterSettings{.freeStyle = {.mode = FreeStyleMode::draw, .color = 0xFF00FF00u, .strokeWidth = 3}});
    c.pointerDown({0, 0});
    // (0.2, 0.2) is about 0.28 from the start and is dropped, (1, 0) is kept, (1.3, 0) is 0.3 from
    // the kept (1, 0) and is dropped, and the release at (2, 0) is far enough to close the path.
    c.pointerMove({0.2, 0.2});
    c.pointerMove({1, 0});
    c.pointerMove({1.3, 0});
    c.pointerUp({2, 0});
    ASSERT_EQ(c.drawables().size(), 1u);
    const auto& stroke = std::get<FreeStyleDrawable>(c.drawables()[0]);
    EXPECT_EQ(stroke.path, (std::vector<Offset>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(stroke.color, 0xFF00FF00u);
    EXPECT_EQ(stroke.strokeWidth, 3);
}

TEST(PainterGestures, DisposedControllerIgnoresEverything) {
    PainterController c(PainterSettings{.freeStyle = {.mode = FreeStyleMode::draw}});
    c.addDrawable(line(0, 0, 1));
    Reports reports(c);
    // The line added before this stays readable; afterwards gestures, undo and additions change
    // nothing and report nothing.
    c.dispose();
    c.pointerDown({0, 0});
    c.pointerUp({9, 9});
    c.undo();
    c.addDrawable(line(0, 0, 1));
    EXPECT_EQ(c.drawables().size(), 1u);
    EXPECT_TRUE(reports.events.empty());
}

}  // namespace
}  // namespace vondi::painter
