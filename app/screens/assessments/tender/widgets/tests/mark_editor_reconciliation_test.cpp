#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

namespace quillory::mark_editor_test {
namespace {

Json agreement(Json record) { return Json{{"drawingAgreement", std::move(record)}, {"layer", "Walls"}}; }

Json disputed() { return agreement({{"status", "disputed"}, {"message", "The wall is 90 mm"}, {"reviewKey", "k1"}}); }

std::vector<std::string> disagreementIds(const PdfMeasurementEditorController& editor) {
    std::vector<std::string> ids;
    for (const auto& [id, disagreement] : editor.disagreements()) ids.push_back(id);
    return ids;
}

TEST(MarkEditorDisagreements, WhatAMarkCarriesShowsAfterStart) {
    struct Case {
        const char* name;
        Json metadata;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"disputed", disputed(), true},
        {"unanswered with a message", agreement({{"status", "unanswered"}, {"message", "Check it"}}), true},
        {"unanswered with a blank message", agreement({{"status", "unanswered"}, {"message", "  "}}), false},
        {"agreed", agreement({{"status", "agreed"}}), false},
        {"kept", agreement({{"status", "disputed"}, {"kept", true}}), false},
        {"an accepted reason", agreement({{"status", "disputed"}, {"acceptedReason", "site"}}), false},
        {"malformed", agreement({{"status", "disputed"}, {"useDrawingOutlinePath", 5}}), false},
        {"not a record", Json{{"drawingAgreement", "disputed"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start({line("0xa", {0.1, 0.1}, {0.5, 0.1}, c.metadata)});
        EXPECT_EQ(disagreementIds(e.editor).size(), c.shown ? 1u : 0u);
    }
}

TEST(MarkEditorDisagreements, AMovedMarkHidesItsDisagreementAndUndoShowsItAgain) {
    Editor e;
    e.start({line("0xa", {0.1, 0.1}, {0.5, 0.1}, disputed()), line("0xb", {0.1, 0.3}, {0.5, 0.3})});
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xa"}));
    EXPECT_EQ(e->disagreements()[0].second.message, "The wall is 90 mm");
    Access::move(e.editor, 0, {0.01, 0});
    EXPECT_TRUE(e->disagreements().empty());
    e->undo();
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xa"}));

    // A moved label or a new figure is the same shape to the server.
    auto relabelled = Access::clone(e->annotations()[0], {});
    relabelled->metadata["labelOffset"] = Json{{"dx", 0.1}, {"dy", 0}};
    relabelled->metadata["measurement"] = 12;
    Access::put(e.editor, 0, relabelled);
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xa"}));

    e->setScale("A1", 50);
    EXPECT_TRUE(e->disagreements().empty());
    e->setScale("A1", 100);
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xa"}));
    e->setScale("A3", 100);
    EXPECT_TRUE(e->disagreements().empty());
}

TEST(MarkEditorDisagreements, ReplacingAMarkDropsItsDisagreement) {
    Editor e;
    e.start({line("0xa", {0.1, 0.1}, {0.5, 0.1}, disputed())});
    e.log.clear();
    e->replaceAnnotation("0xa", line("0xa", {0.1, 0.1}, {0.5, 0.1}, disputed()));
    EXPECT_TRUE(e->disagreements().empty());
    EXPECT_EQ(e.effects(), (Effects{1, 1, 1, 0}));
    e->replaceAnnotation("unknown", line("x", {0, 0}, {1, 1}));
    EXPECT_EQ(e.effects(), (Effects{1, 1, 1, 0}));
}

TEST(MarkEditorDisagreements, FlaggingRecordsOrClearsAndNotifiesOnlyWhenAMarkMatches) {
    Editor e;
    e.start({line("0xa", {0.1, 0.1}, {0.5, 0.1}, disputed()), line("0xb", {0.1, 0.3}, {0.5, 0.3})});
    DrawingDisagreement kept;
    kept.kept = true;
    DrawingDisagreement open;
    open.message = "Reads 2.4 m";

    e->flagDisagreement({"0xa"}, kept);
    EXPECT_TRUE(e->disagreements().empty());
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));

    e->flagDisagreement({"nobody", "nothing"}, open);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));

    e->flagDisagreement({"0xb", "nobody"}, open);
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xb"}));
    EXPECT_EQ(e.effects(), (Effects{2, 0, 0, 0}));
}

TEST(MarkEditorReconciliation, AdoptedIdsReachEveryListThatHoldsTheMark) {
    Editor e;
    auto local = line("annotation_0_1", {0.1, 0.1}, {0.2, 0.2});
    e.start({local});
    Access::add(e.editor, line("annotation_1_2", {0.3, 0.3}, {0.4, 0.4}));
    Access::move(e.editor, 0, {0.1, 0});
    e->undo();
    Access::beginDrag(e.editor);
    e.log.clear();

    e->adoptAnnotationIds({{"annotation_0_1", "0x01"}, {"annotation_1_2", "0x02"}});
    EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"0x01", "0x02"}));
    for (const auto& snapshot : Access::history(e.editor)) {
        for (const std::string& id : idsOf(snapshot)) EXPECT_EQ(id.rfind("0x", 0), 0u) << id;
    }
    EXPECT_EQ(idsOf(Access::moveStart(e.editor)), (std::vector<std::string>{"0x01", "0x02"}));
    EXPECT_EQ(Access::openingShapeIds(e.editor), (std::vector<std::string>{"0x01=0x01"}));
    EXPECT_EQ(e.effects(), (Effects{1, 0, 1, 1}));

    e->adoptAnnotationIds({{"0x01", "0x01"}});
    e->adoptAnnotationIds({});
    EXPECT_EQ(e.effects(), (Effects{1, 0, 1, 1}));
}

TEST(MarkEditorReconciliation, SavedMarksReplaceOnlyTheMarksUntouchedSinceTheSend) {
    Editor e;
    e.start({line("0xa", {0.1, 0.1}, {0.2, 0.2}), line("0xb", {0.3, 0.3}, {0.4, 0.4}),
             line("0xc", {0.5, 0.5}, {0.6, 0.6})});
    std::vector<AnnotationPtr> sent = e->annotations();
    sent.pop_back();  // 0xc was not sent
    Access::move(e.editor, 1, {0.05, 0});  // edited while the save ran
    e.log.clear();

    auto savedA = line("0xa", {0.1, 0.1}, {0.2, 0.2}, disputed());
    auto savedB = line("0xb", {0.3, 0.3}, {0.4, 0.4});
    auto savedC = line("0xc", {0.5, 0.5}, {0.6, 0.6});
    const std::vector<AnnotationPtr> saved = {savedA, savedB, savedC};

    std::vector<AnnotationPtr> sentAgain = sent;
    EXPECT_TRUE(e->adoptSavedAnnotations(saved, sentAgain, "A1", 50).empty());
    EXPECT_TRUE(e->adoptSavedAnnotations(saved, sentAgain, "A3", 100).empty());
    EXPECT_EQ(sentAgain, sent);
    EXPECT_EQ(e.effects(), (Effects{0, 0, 1, 0}));

    EXPECT_EQ(e->adoptSavedAnnotations(saved, sent, "A1", 100), (std::vector<std::string>{"0xa"}));
    const auto marks = e->annotations();
    EXPECT_EQ(marks[0], savedA);
    EXPECT_NE(marks[1], savedB);
    EXPECT_NEAR(std::dynamic_pointer_cast<vondi::LinearAnnotation>(marks[1])->startPoint.x, 0.35, 1e-12);
    EXPECT_NE(marks[2], savedC);
    EXPECT_EQ(sent, (std::vector<AnnotationPtr>{savedA, savedB}));
    EXPECT_EQ(disagreementIds(e.editor), (std::vector<std::string>{"0xa"}));
    EXPECT_EQ(e.effects(), (Effects{1, 0, 1, 0}));
}

TEST(MarkEditorReconciliation, ARenameOrRecolourWhileTheSaveRunsIsKept) {
    struct Case {
        const char* name;
        void (*edit)(PdfMeasurementEditorController&);
    };
    const std::vector<Case> cases = {
        {"renamed", [](PdfMeasurementEditorController& c) { c.renameSelected("Kitchen"); }},
        {"recoloured", [](PdfMeasurementEditorController& c) { c.setDrawColor(0xFF112233u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start({line("0xa", {0.1, 0.1}, {0.2, 0.2})});
        std::vector<AnnotationPtr> sent = e->annotations();
        e->select(0);
        c.edit(e.editor);
        const AnnotationPtr edited = e->annotations()[0];
        e.log.clear();

        EXPECT_TRUE(e->adoptSavedAnnotations({line("0xa", {0.1, 0.1}, {0.2, 0.2})}, sent, "A1", 100).empty());
        EXPECT_EQ(e->annotations()[0], edited);
        EXPECT_EQ(e.effects(), (Effects{0, 0, 1, 0}));
    }
}

TEST(MarkEditorReconciliation, BoundaryPathsAndChangedShapes) {
    Editor e;
    e.start({line("0xa", {0.1, 0.1}, {0.2, 0.2}, {{"type", "boundary"}}), line("0xb", {0.3, 0.3}, {0.4, 0.4}),
             line("0xc", {0.5, 0.5}, {0.6, 0.6}, {{"type", "Boundary"}}),
             freeform("0xd", {{0, 0}, {1, 0}}, false, {{"type", "boundary"}}),
             rect("0xe", {0.1, 0.1, 0.2, 0.2})});
    EXPECT_EQ(e->boundaryPaths(), (std::vector<std::vector<MarkPoint>>{{{0.1, 0.1}, {0.2, 0.2}}}));

    Access::add(e.editor, line("annotation_5_1", {0, 0}, {1, 1}));
    Access::move(e.editor, 5, {0.1, 0});
    Access::move(e.editor, 4, {0.1, 0});
    // A copy without a move is the same shape.
    e->replaceAnnotation("0xb", Access::clone(e->annotations()[1], {.label = std::optional<std::string>("B")}));
    const std::vector<ChangedShape> changed = e->changedShapes();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].after->id, "0xe");
    EXPECT_NEAR(std::dynamic_pointer_cast<vondi::RectangleAnnotation>(changed[0].before)->rectangle.left, 0.1, 1e-12);
}

}  // namespace
}  // namespace quillory::mark_editor_test
