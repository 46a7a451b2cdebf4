// Hand-drawn shapes placed on the drawn line work, the drawing's outline
// taken in place of a mark, and box picks reported, against the loopback backend.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/services/api/drawing_disagreement.h"

namespace quillory::tender_testing {
namespace {

// Builds the snapper's reply with one entry for each point. Members of extra are written last, so
// they add to the reply or replace a member of the same name. The message is the text the viewer
// is expected to log.
Json snapped(std::vector<vondi::MarkPoint> points, Json extra = Json::object()) {
    Json list = Json::array();
    for (const auto& p : points)
        list.push_back(Json::object({{"point", Json::object({{"x", p.x}, {"y", p.y}})}, {"kind", "vertex"}}));
    Json out = Json::object({{"points", std::move(list)}, {"message", "moved 2 points"}});
    for (const auto& member : extra.items()) out[member.key()] = member.value();
    return out;
}

// A drawing source whose candidate lies on the given page. Passing a page other than the one being
// measured makes the reply one the viewer has to refuse.
Json sourceOnPage(int page) {
    return Json::object(
        {{"key", "k1"}, {"kind", "wall"}, {"offsetMM", 0},
         {"sourceCandidate",
          Json::object({{"fileUID", "f1"}, {"geometryVersion", "1"}, {"geometryStamp", "s"},
                        {"candidate", Json::object({{"source_page", page}, {"source_hash", "h"}, {"issuing_ledger_hash", "l"},
                                                    {"candidate_key", "c"}, {"geometry_fingerprint", "g"}})}})}});
}

// Adds the snapping route to the saving fixture. The route calls snapReply anew for each request,
// so a test can exchange the answer while the viewer is open.
class DocumentViewerPlacementTest : public DocumentViewerSavingTest {
protected:
    // Names page 2, so snaps() counts that page alone, although the route answers for any page.
    static constexpr const char* kSnap = "/go-api/assessments/a1/files/f1/pages/2/snap-measurement";
    // Both points lie at y 0.1. A line drawn to 0.12 therefore shows by its end whether the reply
    // was applied.
    std::function<Reply()> snapReply = [] { return Reply::json(200, snapped({{0.1, 0.1}, {0.5, 0.1}})); };

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/snap-measurement",
                   [this](const LoggedRequest&) { return snapReply(); });
    }
    std::size_t snaps() const { return backend.requestsTo("POST", kSnap).size(); }
};

TEST_F(DocumentViewerPlacementTest, ADrawnLineIsSnappedOnlyOnAScaledPage) {
    pages[2] = {.uid = "p2"};
    open(1);
    measure();
    drawLine({0.1, 0.1}, {0.5, 0.12});
    drainRequests();
    EXPECT_EQ(snaps(), 0u);

    // The page is opened again after the change, so that the viewer reads it with its scale.
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    drawLine({0.1, 0.1}, {0.5, 0.12});
    drainRequests();
    ASSERT_EQ(snaps(), 1u);
    const Json body = Json::parse(backend.requestsTo("POST", kSnap).front().body);
    // A line goes out as an open run of its two ends, not as a closed outline.
    EXPECT_EQ(body.at("closed"), false);
    EXPECT_EQ(body.at("points").size(), 2u);
    const vondi::AnnotationPtr line = editor().annotations().back();
    // Drawn to 0.12 and pulled to 0.1 by the reply.
    EXPECT_EQ(line->getDefininingPoints().back(), (vondi::MarkPoint{0.5, 0.1}));
    EXPECT_TRUE(viewer->placingShapes().empty());
    EXPECT_TRUE(logged("Snapped measurement on page 2: moved 2 points"));

    // An oval is never snapped.
    auto oval = std::make_shared<vondi::OvalAnnotation>("o1", vondi::AnnotationPaint{}, vondi::MarkRect{0.2, 0.2, 0.3, 0.3},
                                                        vondi::AnnotationType::oval);
    // Called directly, past the drawing tools. The call still finishes, but the request count
    // stays at 1.
    settle(viewer->placeShapeOnDrawing(oval));
    EXPECT_EQ(snaps(), 1u);
}

TEST_F(DocumentViewerPlacementTest, RepliesThatNoLongerFitAreRefused) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    // Two quick moves: the older copy's reply is refused.
    snapReply = [] { return Reply::never(); };
    drawLine({0.1, 0.1}, {0.5, 0.12});
    drainRequests();
    const vondi::AnnotationPtr first = editor().annotations().back();
    backend.releasePending(Reply::json(200, snapped({{0.1, 0.1}, {0.5, 0.1}})));
    drainRequests();
    // Keeps the id and changes the points, as moving the shape would. The viewer has to compare
    // the geometry, since the id alone cannot tell the copies apart.
    auto moved = std::make_shared<vondi::LinearAnnotation>(first->id, vondi::AnnotationPaint{}, vondi::MarkPoint{0.1, 0.2},
                                                           vondi::MarkPoint{0.5, 0.2}, vondi::AnnotationType::line);
    settle(viewer->placeShapeOnDrawing(first));
    // Replaced while the request for the older copy is still open. Its reply now describes a shape
    // the editor no longer holds, and applying it would undo the move.
    editor().replaceAnnotation(first->id, moved);
    auto newer = viewer->placeShapeOnDrawing(moved);
    drainRequests();
    backend.releasePending(Reply::json(200, snapped({{0.1, 0.25}, {0.5, 0.25}})));
    settle(newer);
    EXPECT_TRUE(logged("Snapped geometry for page 2 could not be applied: shape " + first->id +
                       " changed while it was being placed"))
        << allLogs();

    // An empty toast means that no new toast may appear; an empty log means that the log is not
    // checked.
    const struct {
        const char* what;
        Reply reply;
        std::string toast;
        std::string log;
    } cases[] = {
        {"another page's source", Reply::json(200, snapped({{0.1, 0.1}, {0.5, 0.1}}, Json::object({{"nearestKey", sourceOnPage(3)}}))),
         "The drawing source changed. Your measurement was kept; select the source again.", ""},
        {"a printed dimension",
         Reply::json(200, snapped({{0.1, 0.1}, {0.5, 0.1}},
                                  Json::object({{"edges", Json::array({Json::object({{"from", 0}, {"to", 1},
                                                                                     {"confirmation", Json::object({{"text", "3600"}, {"agrees", true}})}})})}}))),
         "Matched the dimension printed on the sheet: 3600", ""},
        {"a failure", Reply::json(500, Json::object({{"error", "snapper down"}})), "",
         "Could not place measurement on page 2 geometry: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply is borrowed from the current row, so the request has to be made and answered
        // within this pass.
        snapReply = [&] { return c.reply; };
        // Toasts pile up over the rows, so silence is checked by the count staying the same.
        const std::size_t shown = toasts().size();
        drawLine({0.2, 0.3}, {0.6, 0.32});
        drainRequests();
        if (!c.toast.empty()) EXPECT_TRUE(toasted(c.toast)) << ::testing::PrintToString(toasts());
        else EXPECT_EQ(toasts().size(), shown);
        if (!c.log.empty()) EXPECT_TRUE(logged(c.log)) << allLogs();
    }
    // Refused and failed replies must also release their shape, or it would count as being placed
    // for ever.
    EXPECT_TRUE(viewer->placingShapes().empty());
}

TEST_F(DocumentViewerPlacementTest, TheDrawingsOutlineIsTakenAfterTheSave) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    // Empty for the first call, which succeeds, and filled later to make the same route fail.
    std::optional<Reply> outlineFailure;
    backend.on("POST", "/go-api/outlines/:id/use", [&](const LoggedRequest&) {
        if (outlineFailure) return *outlineFailure;
        return Reply::json(200, markJson(serverMark("0x1", 0.6)));
    });
    // Leaves an edit that is not yet saved. Taking the outline has to send it first, so that the
    // backend replaces the mark as the user left it.
    move("0x1", 0.3);
    DrawingDisagreement disagreement;
    disagreement.useDrawingOutlinePath = "/go-api/outlines/0x1/use";
    settle(viewer->useDrawingOutline("0x1", disagreement));
    std::vector<std::string> order;
    for (const auto& request : backend.requests())
        if (request.method != "GET" && request.path.find("s3-objects") == std::string::npos) order.push_back(request.method + " " + request.path);
    // Guards the subtraction below: the size is unsigned, and with fewer than two entries the
    // index would wrap round. Reads and s3-objects requests were left out above, so the last two
    // entries are the save and the outline call.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], "PATCH /go-api/image-measurement-results/r1");
    EXPECT_EQ(order.back(), "POST /go-api/outlines/0x1/use");
    // The mark was moved to 0.3 and the reply has it at 0.6, so the editor took over the mark the
    // backend returned.
    EXPECT_EQ(editor().annotations().front()->getDefininingPoints().front().x, 0.6);

    // The backend's own error text reaches the user in the toast, while the log line names the
    // mark.
    outlineFailure = Reply::json(409, Json::object({{"error", "outline moved on"}}));
    settle(viewer->useDrawingOutline("0x1", disagreement));
    EXPECT_TRUE(toasted("Could not use the drawing's outline: outline moved on")) << ::testing::PrintToString(toasts());
    EXPECT_TRUE(logged("Could not use the drawing's outline for 0x1: "));
}

TEST_F(DocumentViewerPlacementTest, BoxPicksAreReported) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    // Six calls give five toasts. An empty pick is explained to the user, an empty deletion is
    // passed over in silence, and the noun follows the count: 1 mark, 4 marks.
    viewer->reportBoxSelection(0);
    viewer->reportBoxSelection(1);
    viewer->reportBoxSelection(4);
    viewer->reportBoxDeletion(0);
    viewer->reportBoxDeletion(1);
    viewer->reportBoxDeletion(3);
    EXPECT_EQ(toasts(), (std::vector<std::string>{
                            "Nothing was taken — a mark is taken when the box is drawn right around the whole of it.",
                            "1 mark taken — press Delete to remove them.", "4 marks taken — press Delete to remove them.",
                            "Removed 1 mark", "Removed 3 marks"}));
}


// The snap radius follows the page's size on screen, and is left out while that is unknown.
TEST_F(DocumentViewerPlacementTest, TheSnapRadiusIsSentOnlyWhenKnown) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    drawLine({0.1, 0.1}, {0.5, 0.12});
    drainRequests();
    // Set after the first request has gone out, so that just the second line is drawn with no
    // known size on screen.
    editor().viewSize = {0, 0};
    drawLine({0.2, 0.3}, {0.6, 0.32});
    drainRequests();
    const auto sent = backend.requestsTo("POST", kSnap);
    ASSERT_EQ(sent.size(), 2u);
    const Json known = Json::parse(sent[0].body);
    ASSERT_TRUE(known.contains("snapRadiusMM"));
    EXPECT_GT(known.at("snapRadiusMM").get<double>(), 0);
    // The member is left out altogether. A radius of 0 would be a value in its own right, not a
    // sign that the size is unknown.
    EXPECT_FALSE(Json::parse(sent[1].body).contains("snapRadiusMM")) << sent[1].body;
}

}  // namespace
}  // namespace quillory::tender_testing
