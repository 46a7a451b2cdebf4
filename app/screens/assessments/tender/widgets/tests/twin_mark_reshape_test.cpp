// The plan reshape: how a mark is rebuilt from the dragged points, when the
// save is refused and why, what one PATCH carries, and the review text.
#include "app/screens/assessments/tender/widgets/twin_mark_reshape.h"

#include "app/screens/assessments/tender/widgets/tests/twin_model_fixture.h"
#include "app/screens/assessments/widgets/tests/photo_mark_fixtures.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/providers/http_client_provider.h"

#include <cmath>
#include <limits>

using namespace quillory;
using namespace quillory::twin_model_testing;
using photo_marks_test::freeformMark;
using photo_marks_test::labelled;
using photo_marks_test::lineMark;
using photo_marks_test::ovalMark;
using photo_marks_test::rectMark;

namespace {

using Points = std::vector<TwinPagePoint>;

// A figure is matched to its measurement by the mark's name.
vondi::AnnotationPtr measured(vondi::AnnotationPtr mark, std::string measurementId, std::string name) {
    // The same name goes onto the mark and its measurement. The mark is changed in place and
    // handed back, so a call can wrap a builder.
    mark->label = name;
    mark->measurements.push_back({.id = std::move(measurementId), .label = name, .value = 1, .unit = "mm"});
    return mark;
}

// A sent annotation carries its metadata as a JSON string, so the id takes a second parse. Without
// metadata the result is "".
std::string idOf(const Json& body) { return Json::parse(body.value("metadata", "{}")).value("id", ""); }

// Runs reshapedAnnotation over a table of shapes and point lists, where a null result means no
// rebuild. The line is then rebuilt once more to check that its label, layer, source, measurement
// and type survive a change of geometry.
TEST(TwinReshapeRebuild, EachShapeTakesItsPointsOrNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto line = labelled(lineMark("l1", {0.1, 0.1}, {0.2, 0.2}, Json{{"layer", "Walls"}}), "Wall 3");
    line->measurements.push_back({.id = "ms-1", .label = "Length", .value = 4, .unit = "m"});
    line->source = "person";
    auto rect = rectMark("r1", {0.1, 0.1, 0.2, 0.2});
    auto outline = freeformMark("f1", {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, true);
    auto oval = ovalMark("o1", {0.1, 0.1, 0.2, 0.2});
    struct Case {
        const char* what;
        vondi::AnnotationPtr mark;
        Points points;
        std::optional<std::vector<vondi::MarkPoint>> defining;  // none: no rebuild
    } cases[] = {
        {"a line with two points moves its ends", line, {{0.3, 0.4}, {0.5, 0.6}}, {{{0.3, 0.4}, {0.5, 0.6}}}},
        {"a line with three points", line, {{0.3, 0.4}, {0.4, 0.4}, {0.5, 0.6}}, std::nullopt},
        {"a rectangle takes the bounding box of its points, in any order", rect,
         {{0.6, 0.2}, {0.3, 0.7}, {0.6, 0.7}, {0.3, 0.2}},
         {{{0.3, 0.2}, {0.6, 0.7}}}},
        {"an outline takes every point in order", outline, {{0.5, 0.5}, {0.1, 0.9}},
         {{{0.5, 0.5}, {0.1, 0.9}}}},
        {"an oval is not rebuilt", oval, {{0.1, 0.1}, {0.3, 0.3}}, std::nullopt},
        {"one point is too few", rect, {{0.1, 0.1}}, std::nullopt},
        {"a point that is not finite", rect, {{0.1, 0.1}, {nan, 0.3}}, std::nullopt},
        {"an infinite point on a line", line, {{0.1, 0.1}, {0.2, std::numeric_limits<double>::infinity()}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto rebuilt = reshapedAnnotation(*c.mark, c.points);
        // Null has to agree with nullopt before anything else, since the checks below dereference
        // both the rebuilt mark and the expected points.
        ASSERT_EQ(rebuilt != nullptr, c.defining.has_value()) << c.what;
        if (!rebuilt) continue;
        const auto box = rebuilt->getBoundingBox();
        // A rectangle is compared through its box, as top left then bottom right, so the four
        // shuffled corners in the table come down to (0.3, 0.2) and (0.6, 0.7). Other shapes are
        // compared point by point, so there the order counts.
        auto points = dynamic_cast<const vondi::RectangleAnnotation*>(rebuilt.get())
                          ? std::vector<vondi::MarkPoint>{box.topLeft(), {box.right, box.bottom}}
                          : rebuilt->getDefininingPoints();
        ASSERT_EQ(points.size(), c.defining->size()) << c.what;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, (*c.defining)[i].x, 1e-12) << c.what;
            EXPECT_NEAR(points[i].y, (*c.defining)[i].y, 1e-12) << c.what;
        }
        EXPECT_EQ(rebuilt->id, c.mark->id) << c.what;
    }
    auto moved = reshapedAnnotation(*line, {{0.3, 0.4}, {0.5, 0.6}});
    EXPECT_EQ(moved->label, std::optional<std::string>("Wall 3"));
    EXPECT_EQ(moved->metadata.value("layer", ""), "Walls");
    EXPECT_EQ(moved->source, std::optional<std::string>("person"));
    ASSERT_EQ(moved->measurements.size(), 1u);
    EXPECT_EQ(moved->measurements[0].id, "ms-1");
    EXPECT_EQ(moved->type, line->type);
}

// Takes reviewMessage from an unset save, through open, repeated and kept disagreements, to a save
// whose one disagreement is kept. The badge hint appears only while an open disagreement is left,
// so the first and last messages are empty.
TEST(TwinReshapeReview, DisagreementsOnceThenTheBadgesThenTheSummary) {
    TwinReshapeResult result;
    EXPECT_EQ(result.reviewMessage(), "");
    SavedMeasurements saved;
    DrawingDisagreement a;
    a.message = "The wall runs 4.1 m on the drawing.";
    DrawingDisagreement kept;
    kept.message = "Kept already.";
    kept.kept = true;
    // Three entries give one sentence: the second copy of the same message is dropped, and so is
    // the kept one.
    saved.disagreements = {a, kept, a};
    result.saved = saved;
    EXPECT_EQ(result.reviewMessage(), "The wall runs 4.1 m on the drawing. Review the drawing badges.");
    result.saved->disagreements = {kept};
    EXPECT_EQ(result.reviewMessage(), "");
}

// Runs saveTwinReshape against the fake backend: the page summary comes from the base fixture's
// pages map, the page record and the PATCH answer from the routes added here. A test fills record
// first, then calls save() and counts patches().
class TwinReshapeSave : public TwinModelTest {
protected:
    Json record;
    void SetUp() override {
        TwinModelTest::SetUp();
        if (IsSkipped()) return;
        // The handler reads record when the request arrives, so a test can set it after SetUp. The
        // id in the path is ignored.
        backend.on("GET", "/go-api/pdf-pages/:id", [this](const LoggedRequest&) { return Reply::json(200, record); });
        // The answer is the same whatever the body: one open disagreement and one kept, so that
        // the log checks can tell the two apart.
        backend.on("PATCH", "/go-api/image-measurement-results/:id", [](const LoggedRequest&) {
            return Reply::json(200, Json{{"id", "r1"},
                                         {"drawingDisagreements",
                                          Json::array({Json{{"message", "Reads 4.1 m."}, {"annotationIds", Json::array({"mA"})}},
                                                       Json{{"message", "Kept."}, {"kept", true}}})}});
        });
    }
    TwinReshapeResult save(Points points, std::optional<int64_t> page = 3, std::string mark = "mA") {
        TwinGeometryEdit edit;
        edit.selection = wall();
        // Page and mark replace those of wall(). A nullopt page therefore clears its page 3
        // instead of falling back to it.
        edit.selection.page = page;
        edit.selection.markId = mark;
        edit.points = std::move(points);
        edit.pageWidthMM = 841;
        edit.pageHeightMM = 594;
        auto http = settle(container->read(vondi::httpClientProvider.future()));
        PdfPagesApi pages(http);
        return settle(saveTwinReshape("a1", edit, pages, ImageMeasurementResultsApi(http), "metric"));
    }
    std::vector<Json> patches() {
        std::vector<Json> bodies;
        for (const auto& r : backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1")) {
            bodies.push_back(Json::parse(r.body));
        }
        return bodies;
    }
};

TEST_F(TwinReshapeSave, RefusalsSendNothingAndAChangeSendsTheMarksSharingItsFigures) {
    // Two rooms of one group share one area figure.
    auto mA = measured(rectMark("mA", {0.1, 0.1, 0.3, 0.2}, Json{{"group", "flat-1"}}), "ms-1", "Flat");
    auto other = measured(lineMark("mB", {0.5, 0.5}, {0.6, 0.5}), "ms-9", "Wall 2");
    auto sharing = measured(rectMark("mC", {0.4, 0.1, 0.6, 0.2}, Json{{"group", "flat-1"}}), "ms-1", "Flat");
    // An empty pieces array is already enough for the curved outcome, although two points would
    // otherwise suit a line.
    auto curved = lineMark("mP", {0.1, 0.1}, {0.3, 0.1}, Json{{"pieces", Json::array()}});
    // mA and mC are parted by an unrelated mark, and mB comes before both. The PATCH must pick out
    // the two sharing ms-1 and keep them in this order.
    record = pageRecordJson({other, mA, curved, sharing});
    struct Case {
        const char* what;
        std::string mark;
        Points points;
        std::optional<int64_t> page;
        TwinReshapeOutcome outcome;
        bool sent;
    } cases[] = {
        {"three points on a line", "mB", {{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}}, 3, TwinReshapeOutcome::unsupported, false},
        {"pieces are curved runs", "mP", {{0.1, 0.1}, {0.4, 0.1}}, 3, TwinReshapeOutcome::curved, false},
        {"a page without a record", "mA", {{0.1, 0.1}, {0.4, 0.1}}, 4, TwinReshapeOutcome::notFound, false},
        {"no page at all", "mA", {{0.1, 0.1}, {0.4, 0.1}}, std::nullopt, TwinReshapeOutcome::notFound, false},
        {"a mark gone from its page", "mZ", {{0.1, 0.1}, {0.4, 0.1}}, 3, TwinReshapeOutcome::notFound, false},
        {"corners put back, in another order", "mA", {{0.3, 0.2}, {0.1, 0.1}}, 3, TwinReshapeOutcome::saved, false},
        {"a moved corner", "mA", {{0.1, 0.1}, {0.35, 0.25}}, 3, TwinReshapeOutcome::saved, true},
    };
    for (const auto& c : cases) {
        // The request log grows through the whole table, so each row is judged by the difference
        // from its own starting count.
        const auto before = patches().size();
        auto result = save(c.points, c.page, c.mark);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(patches().size(), before + (c.sent ? 1 : 0)) << c.what;
        // The saved outcome alone doesn't mean a request went out. Putting back (0.3, 0.2) and
        // (0.1, 0.1) gives mA the box it already had, so the row ends as saved with no PATCH and
        // no saved value.
        EXPECT_EQ(result.saved.has_value(), c.sent) << c.what;
    }
    const auto sent = patches();
    ASSERT_EQ(sent.size(), 1u);
    const Json& body = sent[0]["annotations"];
    ASSERT_EQ(body.size(), 2u) << "the two rooms sharing a figure, in result order: " << sent[0].dump();
    EXPECT_EQ(idOf(body[0]), "mA");
    EXPECT_EQ(idOf(body[1]), "mC");
    // The right edge moves from 0.3 to 0.35, which shows that the new geometry is what was sent,
    // not the stored one.
    EXPECT_NEAR(Json::parse(body[0].value("metadata", "{}"))["rectangle"]["right"].get<double>(), 0.35, 1e-12);
    EXPECT_TRUE(loggedContaining("Twin reshape of mA disagrees with the drawing, saved anyway: Reads 4.1 m."));
    EXPECT_FALSE(loggedContaining("saved anyway: Kept."));
}

// Covers a scale without a paper format and a paper format with a scale of 0. Both end as noScale,
// before the page record is read or anything is written.
TEST_F(TwinReshapeSave, APageWithoutAUsableScaleIsNoScale) {
    record = pageRecordJson({lineMark("mA", {0.1, 0.1}, {0.3, 0.1})});
    for (Json page : {Json{{"uid", "pg-3"}, {"PDFPage.scaleDenominator", 100}},
                      Json{{"uid", "pg-3"}, {"PDFPage.scaleDenominator", 0}, {"PDFPage.paperFormat", "A1"}}}) {
        // The base fixture's route looks the page up per request, so replacing the entry changes
        // what the next save sees.
        pages["3"] = page;
        EXPECT_EQ(save({{0.1, 0.1}, {0.5, 0.1}}).outcome, TwinReshapeOutcome::noScale) << page.dump();
    }
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/pdf-pages/pg-3").empty());
    EXPECT_TRUE(patches().empty());
}

}  // namespace
