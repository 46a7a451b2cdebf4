#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include "app/services/api/measurement_snap.h"
#include "vondi_common/models/mark_metadata.h"

#include <functional>

namespace quillory::mark_editor_test {
namespace {

using vondi::FreeformAnnotation;
using vondi::LinearAnnotation;
using vondi::RectangleAnnotation;

DrawingSourceCandidate source(bool full = true) {
    DrawingSourceCandidate s;
    s.fileUID = "file-1";
    s.geometryVersion = "v2";
    s.geometryStamp = "st";
    s.sourcePage = 3;
    s.sourceHash = "sh";
    s.issuingLedgerHash = "ih";
    s.candidateKey = "k7";
    s.geometryFingerprint = "gf";
    if (full) {
        s.shapeFingerprint = "sf";
        s.physicalId = "p1";
        s.viewAnchor = "va";
        s.primitiveMembershipStamp = "pm";
    }
    return s;
}

SnappedMeasurement reply(std::vector<MarkPoint> points, bool withSource = true) {
    SnappedMeasurement r;
    for (MarkPoint p : points) r.points.push_back({p, SnapKind::vertex, 0});
    if (withSource) r.nearestKey = NearestDrawingCandidate{"k7", source()};
    return r;
}

struct SnapCase {
    const char* name;
    AnnotationPtr mark;
    std::vector<MarkPoint> points;
    bool applied;
    // Whether the placed mark keeps the drawing source.
    bool keepsSource;
    std::function<void(const AnnotationPtr&)> check;
};

TEST(MarkEditorSnapping, RepliesReplaceTheMarkWithinItsStep) {
    const Json traced = Json::object({{"type", "polygon"},
                                      {"curves", Json::array()},
                                      {"pieces", Json::array()},
                                      {"snap", Json::object()},
                                      {"sourceCandidate", Json::object()}});
    const std::vector<MarkPoint> tri{{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.4}};
    auto labelled = rect("m", {0.1, 0.1, 0.4, 0.3});
    labelled->label = "Room";
    labelled->paint.color = 0xFF00FF00;
    const std::vector<SnapCase> cases = {
        {"a line answered with three points", line("m", {0.1, 0.1}, {0.5, 0.5}), {{0.1, 0.1}, {0.3, 0.3}, {0.5, 0.5}},
         false, false, nullptr},
        {"a line answered with two", line("m", {0.1, 0.1}, {0.5, 0.5}), {{0.12, 0.1}, {0.5, 0.52}}, true, true,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(m->id, "m");
             EXPECT_EQ(dynamic_cast<const LinearAnnotation&>(*m).endPoint, (MarkPoint{0.5, 0.52}));
         }},
        {"a rectangle answered corner by corner", rect("m", {0.1, 0.1, 0.4, 0.3}),
         {{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.3}, {0.1, 0.3}}, true, true,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(dynamic_cast<const RectangleAnnotation&>(*m).rectangle, (MarkRect{0.1, 0.1, 0.5, 0.3}));
         }},
        {"a rectangle answered in another order", rect("m", {0.1, 0.1, 0.4, 0.3}),
         {{0.5, 0.3}, {0.1, 0.3}, {0.1, 0.1}, {0.5, 0.1}}, true, false,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(dynamic_cast<const RectangleAnnotation&>(*m).rectangle, (MarkRect{0.1, 0.1, 0.5, 0.3}));
         }},
        {"a rectangle answered with five points", labelled,
         {{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.3}, {0.3, 0.35}, {0.1, 0.3}}, true, true,
         [](const AnnotationPtr& m) {
             const auto& f = dynamic_cast<const FreeformAnnotation&>(*m);
             EXPECT_TRUE(f.isClosed);
             EXPECT_EQ(f.points.size(), 5u);
             EXPECT_EQ(m->id, "m");
             EXPECT_EQ(m->label, "Room");
             EXPECT_EQ(m->paint.color, 0xFF00FF00u);
         }},
        {"an unchanged outline keeps its pieces", freeform("m", tri, true, traced), tri, true, true,
         [](const AnnotationPtr& m) {
             EXPECT_TRUE(m->metadata.contains("pieces"));
             EXPECT_TRUE(m->metadata.contains("curves"));
         }},
        {"a moved point drops pieces and curves", freeform("m", tri, true, traced),
         {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.41}}, true, true,
         [](const AnnotationPtr& m) {
             EXPECT_FALSE(m->metadata.contains("pieces"));
             EXPECT_FALSE(m->metadata.contains("curves"));
         }},
        {"a point beyond the page is pulled onto it", freeform("m", tri, true), {{0.1, 0.1}, {1.003, 0.1}, {0.3, 0.4}},
         true, false,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(dynamic_cast<const FreeformAnnotation&>(*m).points[1], (MarkPoint{1, 0.1}));
         }},
        {"too few points", freeform("m", tri, true), {{0.1, 0.1}, {0.5, 0.1}}, false, false, nullptr},
        {"a point that is no number", freeform("m", tri, true), {{0.1, 0.1}, {kNaN, 0.1}, {0.3, 0.4}}, false, false,
         nullptr},
        {"an oval", oval("m", {0.1, 0.1, 0.2, 0.2}), {{0.1, 0.1}, {0.2, 0.2}}, false, false, nullptr},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start({line("a", {0, 0}, {0.1, 0.1})});
        Access::add(e.editor, c.mark);
        e.log.clear();
        const bool applied = e->applySnappedGeometry(c.mark, reply(c.points));
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(e.effects(), applied ? (Effects{1, 1, 1, 0}) : (Effects{0, 0, 1, 0}));
        const AnnotationPtr placed = e->annotations().back();
        if (!applied) {
            EXPECT_EQ(placed, c.mark);
            continue;
        }
        EXPECT_NE(placed, c.mark);
        EXPECT_TRUE(placed->metadata.contains("snap"));
        EXPECT_EQ(placed->metadata.contains("sourceCandidate"), c.keepsSource);
        if (c.check) c.check(placed);
        e->undo();
        EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a"}));
    }
}

TEST(MarkEditorSnapping, RequestsAndStaleReplies) {
    EXPECT_EQ(PdfMeasurementEditorController::snapRequest(*rect("r", {0.1, 0.2, 0.3, 0.4})),
              (SnapRequest{true, {{0.1, 0.2}, {0.3, 0.2}, {0.3, 0.4}, {0.1, 0.4}}}));
    EXPECT_EQ(PdfMeasurementEditorController::snapRequest(*line("l", {0.1, 0.2}, {0.3, 0.4})),
              (SnapRequest{false, {{0.1, 0.2}, {0.3, 0.4}}}));
    EXPECT_EQ(PdfMeasurementEditorController::snapRequest(*oval("o", {0.1, 0.1, 0.2, 0.2})), std::nullopt);

    Editor e;
    e.start({});
    const auto drawn = line("m", {0.1, 0.1}, {0.5, 0.5});
    Access::add(e.editor, drawn);
    Access::move(e.editor, 0, {0.1, 0});
    e.log.clear();
    EXPECT_FALSE(e->applySnappedGeometry(drawn, reply({{0.1, 0.1}, {0.5, 0.5}})));
    EXPECT_EQ(e.effects(), (Effects{0, 0, 2, 0}));
}

TEST(MeasurementSnap, EvidenceAndProvenanceAreWrittenInOrderAndReadBack) {
    SnappedMeasurement m = reply({{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}});
    m.points[1].kind = SnapKind::edge;
    m.points[2].kind = SnapKind::none;
    m.edges = {SnappedMeasurementEdge{0, 1, 2400, PrintedDimensionConfirmation{"2400", 2400, 2398, -2, true}},
               SnappedMeasurementEdge{1, 2, 1000, std::nullopt}};
    const Json snap = AnnotationSnapRecord::fromMeasurement(m).toMetadataValue();
    EXPECT_EQ(snap.dump(),
              R"({"source":"vector","kinds":["vertex","edge","none"],"edges":[{"from":0,"to":1,"lengthMM":2400.0,)"
              R"("confirmation":{"text":"2400","printedMM":2400.0,"measuredMM":2398.0,"deltaMM":-2.0,"agrees":true}},)"
              R"({"from":1,"to":2,"lengthMM":1000.0}]})");
    const auto read = vondi::AnnotationSnapRecord::fromMetadataValue(snap);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->hasAgreeingEdge());
    EXPECT_EQ(read->kinds.size(), 3u);

    EXPECT_EQ(source().toJson().dump(),
              R"({"fileUID":"file-1","geometryVersion":"v2","geometryStamp":"st","shapeFingerprint":"sf",)"
              R"("candidate":{"physical_id":"p1","source_page":3,"source_hash":"sh","issuing_ledger_hash":"ih",)"
              R"("candidate_key":"k7","view_anchor":"va","geometry_fingerprint":"gf","primitive_membership_stamp":"pm"}})");
    for (bool full : {true, false}) {
        const Json written = source(full).toJson();
        EXPECT_EQ(DrawingSourceCandidate::fromJson(written).toJson(), written);
    }
    const Json bare = source(false).toJson();
    EXPECT_FALSE(bare.contains("shapeFingerprint"));
    EXPECT_EQ(bare["candidate"].dump(),
              R"({"source_page":3,"source_hash":"sh","issuing_ledger_hash":"ih","candidate_key":"k7",)"
              R"("geometry_fingerprint":"gf"})");
}

TEST(MeasurementSnap, ConfirmedEdgesAndBelonging) {
    SnappedMeasurement m = reply({{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}});
    m.edges = {SnappedMeasurementEdge{0, 1, 10, PrintedDimensionConfirmation{"10", 10, 12, 2, false}},
               SnappedMeasurementEdge{1, 2, 20, PrintedDimensionConfirmation{"20", 20, 20, 0, true}},
               SnappedMeasurementEdge{2, 0, 30, std::nullopt}};
    const auto confirmed = m.confirmedEdges();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].from, 1);

    struct Case {
        const char* file;
        std::int64_t page;
        bool belongs;
    };
    for (const Case& c : {Case{"file-1", 3, true}, Case{"file-1", 4, false}, Case{"file-2", 3, false}}) {
        EXPECT_EQ(source().belongsTo(c.file, c.page), c.belongs) << c.file << " " << c.page;
    }
}

}  // namespace
}  // namespace quillory::mark_editor_test
