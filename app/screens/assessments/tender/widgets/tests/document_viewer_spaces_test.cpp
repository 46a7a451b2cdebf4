// The page spaces, drawing candidates and corner outline tools against the
// loopback backend: what each reads and sends, its control's status, its toasts.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include <gtkmm/button.h>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;

Json pt(double x, double y) { return Json::object({{"x", x}, {"y", y}}); }
// The corners run in order round the outline and the first is not repeated at the end, so closing
// the shape is left to the reader of the points. square(0.1, 0.1, 0.2) gives (0.1, 0.1), (0.3,
// 0.1), (0.3, 0.3), (0.1, 0.3).
Json square(double x, double y, double side) {
    return Json::array({pt(x, y), pt(x + side, y), pt(x + side, y + side), pt(x, y + side)});
}

// Checks the wording alone, from hand-built values, so it needs no viewer, page or backend.
TEST(DrawingToolToasts, SpacesCornersAndRefusals) {
    // Area and length are padded to two decimals (14.2 becomes 14.20) and the backed fraction is
    // shown as a whole percent (0.92 becomes 92%).
    PageSpace kitchen{.areaM2 = 14.2, .lengthM = 15.6, .backedFraction = 0.92};
    kitchen.labels = {"Kitchen"};
    EXPECT_EQ(pageSpaceToast(kitchen), "Kitchen measured — 14.20 m² (15.60 m round, 92% of it on drawn line work)");
    // With no label to name it, the text falls back to "Space" and the rest stays the same.
    kitchen.labels.clear();
    EXPECT_EQ(pageSpaceToast(kitchen), "Space measured — 14.20 m² (15.60 m round, 92% of it on drawn line work)");

    OutlinedCornersResult outline;
    outline.areaM2 = 22.5;
    outline.alongInkFraction = 0.964;
    // Only the first corner has the kind "none", which is what the toast counts as left where the
    // user pointed: 1 of 5.
    for (int i = 0; i < 5; ++i) outline.corners.push_back({.kind = i == 0 ? "none" : "vertex"});
    EXPECT_EQ(outlinedCornersToast(outline),
              "Outlined from 5 corners — 22.50 m² (96% of the perimeter on drawn line work; 1 of 5 corners had nothing "
              "drawn within reach and stayed where you pointed)");
    // With no "none" corner left, the closing clause changes from a count to the sentence about
    // every corner. An area of 0 is worded as a missing scale rather than as 0.00 m², and a NaN
    // fraction has to print as 0%.
    outline.corners.front().kind = "vertex";
    outline.areaM2 = 0;
    outline.alongInkFraction = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(outlinedCornersToast(outline),
              "Outlined from 5 corners — no area (this page has no scale yet) (0% of the perimeter on drawn line work; "
              "every corner on a coordinate the drafter wrote)");

    // The refusal depends on the candidate's kind, and each kind gives the user a different
    // reason.
    EXPECT_EQ(refusedCandidateText(CandidateKind::wall),
              "That wall has no line on the drawing to file, so it cannot be filed from here.");
    EXPECT_EQ(refusedCandidateText(CandidateKind::opening),
              "The wall that opening is cut into was not read on this page, so it cannot be filed from here.");
    EXPECT_EQ(refusedCandidateText(CandidateKind::space), "A room is measured with the page spaces tool, not filed from here.");
}

// Adds the routes these tools call to the saving fixture. The handlers look up the reply members
// when a request arrives, so a test can change a reply between two requests without registering
// the route again.
class DocumentViewerSpacesTest : public DocumentViewerSavingTest {
protected:
    // Routes count pages from 1 while the viewer's index counts from 0, so the tests' open(1)
    // leads to requests under pages/2.
    static constexpr const char* kPage = "/go-api/assessments/a1/files/f1/pages/2/";
    // These are functions rather than bodies so that a test can also change the status or hold a
    // request open with Reply::never().
    std::function<Reply()> segmentReply;
    std::function<Reply()> candidatesReply;
    std::function<Reply()> filingReply;
    // These two are plain bodies that go out with status 200. A test that gets as far as sending
    // the request sets the body first.
    Json outlineReply;
    Json combineReply;

    void SetUp() override {
        // The base setup has to run first, since the routes and the page entry below are added on
        // top of it.
        DocumentViewerSavingTest::SetUp();
        segmentReply = [] {
            return Reply::json(200, Json::object({{"success", true},
                                                  {"cells", Json::array({Json::object({{"index", 0}, {"points", square(0.1, 0.1, 0.2)}, {"areaM2", 14.2}, {"lengthM", 15.6}, {"backedFraction", 0.92}, {"labels", Json::array({"Kitchen"})}}),
                                                                         Json::object({{"index", 1}, {"points", square(0.4, 0.1, 0.2)}, {"areaM2", 9}, {"labels", Json::array({"Bed 1"})}})})}}));
        };
        // The counts are unequal (12, 3 and 5) so that the status text would show it if two kinds
        // were swapped.
        candidatesReply = [] { return Reply::json(200, candidates(12, 3, 5)); };
        // The reply is fixed whatever the request asks for: three keys filed and two filed before.
        // A toast of "3 filed, 2 already filed" therefore comes from this reply and not from the
        // number of walls picked.
        filingReply = [] {
            auto filed = [](const std::string& key) {
                return Json::object({{"key", key}, {"componentId", "c-" + key}, {"name", "Brick"}});
            };
            return Reply::json(200, Json::object({{"success", true},
                                                  {"filed", Json::array({filed("a"), filed("b"), filed("c")})},
                                                  {"alreadyFiled", Json::array({filed("d"), filed("e")})}}));
        };
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/segment", [this](const LoggedRequest&) { return segmentReply(); });
        backend.on("GET", "/go-api/assessments/:a/files/:f/pages/:n/candidates", [this](const LoggedRequest&) { return candidatesReply(); });
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/outline-corners",
                   [this](const LoggedRequest&) { return Reply::json(200, outlineReply); });
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/combine-regions",
                   [this](const LoggedRequest&) { return Reply::json(200, combineReply); });
        backend.on("GET", "/go-api/assessments/:a/takeoff-types", [](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"assessmentId", "a1"}, {"types", Json::array()}}));
        });
        backend.on("POST", "/go-api/assessments/:a/files/:f/components", [this](const LoggedRequest&) { return filingReply(); });
        pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    }
    // The order matters to the tests: walls come first, so candidates[0] and [1] can be picked,
    // and rooms come last, so back() is a room. Only the walls are marked filable and carry a
    // chain. Each wall lies 0.05 below the one before, so twelve of them run from y = 0.1 to y =
    // 0.65.
    static Json candidates(int walls, int openings, int rooms) {
        Json list = Json::array();
        for (int i = 0; i < walls; ++i)
            list.push_back(Json::object({{"id", "w" + std::to_string(i)}, {"kind", "wall"}, {"filable", true},
                                         {"chain", Json::array({pt(0.1, 0.1 + i * 0.05), pt(0.5, 0.1 + i * 0.05)})}}));
        for (int i = 0; i < openings; ++i)
            list.push_back(Json::object({{"id", "o" + std::to_string(i)}, {"kind", "opening"}, {"hostWallId", "w0"}}));
        for (int i = 0; i < rooms; ++i)
            list.push_back(Json::object({{"id", "r" + std::to_string(i)}, {"kind", "space"}, {"ring", square(0.6, 0.1, 0.1)}}));
        return Json::object({{"pageNumber", 2}, {"candidates", std::move(list)}});
    }
    std::string textNamed(const char* name) {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*viewer, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    // The count covers the whole test so far, not the time since the last call, so an unchanged
    // number means that nothing more was sent.
    std::size_t sent(const std::string& method, const std::string& tool) {
        return backend.requestsTo(method, std::string(kPage) + tool).size();
    }
    // Returns after the requests started by the tap have been worked through. One answered with
    // Reply::never() is still open at that point.
    void chooseTool(const char* key) {
        testing_support::tap(*findByName(*viewer, key));
        drainRequests();
    }
};

TEST_F(DocumentViewerSpacesTest, TheSpaceToolReadsThePageAndMeasuresSpaces) {
    open(1);
    measure();
    // Has to be set before the tool is chosen, because choosing it sends the request. Holding the
    // reply back keeps the viewer in its reading state long enough to check it.
    segmentReply = [] { return Reply::never(); };
    chooseTool("measure-tool-space");
    EXPECT_EQ(textNamed("spaces-status"), "Reading the page…");
    // A press while reading does nothing.
    settle(viewer->segmentPage());
    // The second call settled although the first request is still open, and it added no request of
    // its own.
    EXPECT_EQ(sent("POST", "segment"), 1u);
    EXPECT_EQ(backend.requestsTo("POST", std::string(kPage) + "segment").front().body, "{}");
    // Answers the held request. A 200 with success false counts as a refusal: its message goes to
    // a toast, and the editor is left with a result holding no spaces rather than with no result
    // at all.
    backend.releasePending(Reply::json(200, Json::object({{"success", false}, {"message", "No closed rooms"}})));
    drainRequests();
    EXPECT_EQ(textNamed("spaces-status"), "No spaces enclosed on this page");
    EXPECT_TRUE(toasted("No closed rooms"));
    ASSERT_TRUE(editor().pageSpaces());
    EXPECT_TRUE(editor().pageSpaces()->spaces.empty());

    // Puts back a reply with two spaces in place of the held one. Pressing the tool again then
    // reads the page afresh, even though an empty result is already loaded.
    segmentReply = [] {
        return Reply::json(200, Json::object({{"success", true},
                                              {"cells", Json::array({Json::object({{"index", 0}, {"points", square(0.1, 0.1, 0.2)}, {"areaM2", 14.2}, {"lengthM", 15.6}, {"backedFraction", 0.92}, {"labels", Json::array({"Kitchen"})}}),
                                                                     Json::object({{"index", 1}, {"points", square(0.4, 0.1, 0.2)}, {"areaM2", 9}, {"labels", Json::array({"Bed 1"})}})})}}));
    };
    chooseTool("measure-tool-space");
    EXPECT_EQ(textNamed("spaces-status"), "2 spaces — click one to measure it, or hold alt to choose several");
    // A copy, so the spaces stay valid for the picks below whatever the editor does with its own
    // result.
    const std::vector<PageSpace> spaces = editor().pageSpaces()->spaces;
    const std::size_t before = editor().annotations().size();
    viewer->measurePageSpace(spaces[0]);
    EXPECT_TRUE(toasted("Kitchen measured — 14.20 m² (15.60 m round, 92% of it on drawn line work)"));
    EXPECT_EQ(editor().annotations().size(), before + 1);

    // One pick changes the status but leaves the button disabled, since measuring as one takes at
    // least two spaces.
    editor().toggleSpacePick(spaces[0]);
    EXPECT_EQ(textNamed("spaces-status"), "1 chosen to measure as one");
    EXPECT_FALSE(enabledNamed("spaces-measure-as-one"));
    editor().toggleSpacePick(spaces[1]);
    EXPECT_TRUE(enabledNamed("spaces-measure-as-one"));
    // The reply reports success, but its only region has two points and cannot enclose an area.
    // Nothing is drawn, and the log lists the vertex count of the dropped piece, hence [2].
    combineReply = Json::object({{"success", true}, {"regions", Json::array({Json::object({{"points", Json::array({pt(0.1, 0.1), pt(0.2, 0.1)})}})})}});
    testing_support::tap(*findByName(*viewer, "spaces-measure-as-one"));
    drainRequests();
    EXPECT_TRUE(toasted("The result came back with no piece big enough to measure, so nothing was put on the sheet."));
    EXPECT_TRUE(logged("Spaces combined on page 2 came back with no piece big enough to measure: [2]"));
    // The picks survived the failed attempt, so the tool can run again without choosing the spaces
    // anew. This time the region has four corners, and the server's message is used as the toast.
    combineReply = Json::object({{"success", true}, {"message", "Measured as one"}, {"regions", Json::array({Json::object({{"points", square(0.1, 0.1, 0.5)}})})}});
    settle(viewer->combinePickedSpaces());
    EXPECT_TRUE(toasted("Measured as one"));
    // The new shape takes the name "Kitchen", which here belongs to both the first pick and the
    // larger of the two spaces.
    EXPECT_EQ(editor().annotations().back()->label, std::optional<std::string>("Kitchen"));
    // The status is back to its wording for no picks, so a successful combine clears them.
    EXPECT_EQ(textNamed("spaces-status"), "2 spaces — click one to measure it, or hold alt to choose several");
}

TEST_F(DocumentViewerSpacesTest, CandidatesAreReadCountedPickedAndFiled) {
    open(1);
    measure();
    chooseTool("measure-tool-candidates");
    EXPECT_EQ(sent("GET", "candidates"), 1u);
    EXPECT_EQ(textNamed("candidates-status"), "12 walls, 3 openings, 5 rooms");
    // A reference into the editor's own result, used until the end of the test. It holds only
    // while that result stays loaded, so do not add a step here that reads the candidates again.
    const DrawingCandidatesResult& read = *editor().candidates();
    // The toggle returns true when it accepts the candidate and false when it refuses, as it does
    // for the room below.
    ASSERT_TRUE(editor().toggleCandidatePick(read.candidates[0]));
    EXPECT_EQ(textNamed("candidates-status"), "1 wall chosen");
    EXPECT_TRUE(findByName(*viewer, "candidates-clear"));

    // The room is refused with its reason.
    EXPECT_FALSE(editor().toggleCandidatePick(read.candidates.back()));
    viewer->explainRefusedCandidate(read.candidates.back());
    EXPECT_TRUE(toasted("A room is measured with the page spaces tool, not filed from here."));

    // The dialog cancelled: the picks stay and "Working…" goes.
    testing_support::tap(*findByName(*viewer, "candidates-file-as"));
    // The dialog opens in the overlay and not inside the viewer, and only after the event loop has
    // run, so the test waits for its button before tapping.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*overlay, "candidate-filing-cancel"); }));
    EXPECT_EQ(textNamed("candidates-status"), "Working…");
    testing_support::tap(*findByName(*overlay, "candidate-filing-cancel"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !viewer->candidatesBusy(); }));
    EXPECT_EQ(textNamed("candidates-status"), "1 wall chosen");
    EXPECT_EQ(sent("POST", "../../components"), 0u);

    // Runs one filing from start to finish: open the dialog, fill the four fields, submit, wait
    // for the result. The ASSERT inside returns from the lambda alone, so if the dialog never
    // appears the test still goes on to the checks after the call.
    auto fileThrough = [&] {
        auto filing = viewer->fileChosenWalls();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*overlay, "candidate-filing-submit"); }));
        for (const char* field : {"candidate-filing-name", "candidate-filing-element", "candidate-filing-from",
                                  "candidate-filing-to"})
            testing_support::typeInto(*overlay, field, "GF");
        testing_support::tap(*findByName(*overlay, "candidate-filing-submit"));
        settle(filing);
    };
    // The wall picked before the cancelled dialog is still chosen, so this files it without
    // another pick. Success then clears the picks.
    fileThrough();
    EXPECT_TRUE(toasted("3 filed, 2 already filed")) << ::testing::PrintToString(toasts());
    EXPECT_TRUE(editor().candidatePicks().empty());
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/files/f1/components").size(), 1u);

    // A 400 is the server's decision about the walls: its reason is shown after "Not filed:" and
    // no error is logged. A 500 is a failure of the service, so it gets other wording and a log
    // entry as well.
    const struct {
        const char* what;
        Reply reply;
        std::string toast;
        bool errorLogged;
    } cases[] = {
        {"refused", Reply::json(400, Json::object({{"error", "Wall w0 is filed elsewhere"}})),
         "Not filed: Wall w0 is filed elsewhere", false},
        {"server down", Reply::json(500, Json::object({{"error", "filing store down"}})),
         "Could not file these walls: filing store down", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(editor().toggleCandidatePick(read.candidates[1]));
        // Capturing the loop's case by reference works because fileThrough() settles the filing
        // before the iteration ends.
        filingReply = [&] { return c.reply; };
        fileThrough();
        EXPECT_TRUE(toasted(c.toast)) << ::testing::PrintToString(toasts());
        // Compares in both directions, so the refused case also checks that the log entry is
        // absent.
        EXPECT_EQ(logged("Filing walls on page 2 failed: "), c.errorLogged) << allLogs();
        EXPECT_FALSE(viewer->candidatesBusy());
        // Leaves no pick behind, because the next round toggles the same wall and would otherwise
        // unpick it.
        editor().clearCandidatePicks();
    }
}

// Three presses switch the view on, off and on again. The first reads the candidates, and the last
// shows those already loaded, so the request count stays at 1.
TEST_F(DocumentViewerSpacesTest, TheWallsViewReadsCandidatesOnlyWhenNoneAreLoaded) {
    open(1);
    measure();
    testing_support::tap(*findByName(*viewer, "measure-walls-view"));
    drainRequests();
    EXPECT_TRUE(editor().wallsView());
    EXPECT_EQ(sent("GET", "candidates"), 1u);
    testing_support::tap(*findByName(*viewer, "measure-walls-view"));
    drainRequests();
    EXPECT_FALSE(editor().wallsView());
    testing_support::tap(*findByName(*viewer, "measure-walls-view"));
    drainRequests();
    EXPECT_TRUE(editor().wallsView());
    EXPECT_EQ(sent("GET", "candidates"), 1u);
}

TEST_F(DocumentViewerSpacesTest, CornerOutlines) {
    open(1);
    measure();
    // Two corners cannot enclose an area, so the tool stops before sending anything.
    settle(viewer->outlineFromCorners({{0.1, 0.1}, {0.4, 0.1}}));
    EXPECT_EQ(sent("POST", "outline-corners"), 0u);

    // Five corners, the first with nothing drawn near it, so the toast has to report 1 of 5. The
    // fraction 0.964 is shown as 96%.
    Json corners = Json::array();
    for (int i = 0; i < 5; ++i) corners.push_back(Json::object({{"kind", i == 0 ? "none" : "vertex"}}));
    outlineReply = Json::object({{"success", true}, {"points", square(0.1, 0.1, 0.3)}, {"corners", corners},
                                 {"areaM2", 22.5}, {"alongInkFraction", 0.964}});
    const std::size_t before = editor().annotations().size();
    settle(viewer->outlineFromCorners({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}, {0.25, 0.45}, {0.1, 0.4}}));
    EXPECT_EQ(editor().annotations().size(), before + 1);
    EXPECT_TRUE(toasted("Outlined from 5 corners — 22.50 m² (96% of the perimeter on drawn line work; 1 of 5 corners "
                        "had nothing drawn within reach and stayed where you pointed)"))
        << ::testing::PrintToString(toasts());
    const Json body = Json::parse(backend.requestsTo("POST", std::string(kPage) + "outline-corners").front().body);
    EXPECT_EQ(body.at("corners").size(), 5u);

    // A reply can report success and still hold no shape. The 2 at the end of the log line counts
    // the points that came back, not the three corners that were sent.
    outlineReply = Json::object({{"success", true}, {"points", Json::array({pt(0.1, 0.1), pt(0.2, 0.2)})}});
    settle(viewer->outlineFromCorners({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}}));
    EXPECT_TRUE(toasted("Those corners did not close a shape, so nothing was added."));
    EXPECT_TRUE(logged("Outline from corners on page 2 has too few vertices to enclose an area: 2"));
}


// Reading a whole page's spaces or walls takes the server longer than a pick:
// those requests wait three minutes, not one, before they fail.
TEST_F(DocumentViewerSpacesTest, ReadingTheWholePageWaitsThreeMinutes) {
    // The steps add up to just short of the limit and then pass it: 61 s is beyond one minute, 61
    // + 118 = 179 s is still waiting, and 2 s more makes 181 s, past the 180 s limit.
    const struct {
        const char* what;
        std::function<engine::Future<void>()> read;
        std::string log;
    } cases[] = {
        {"spaces", [&] { return viewer->segmentPage(); }, "Could not divide page 2 into its spaces: "},
        {"candidates", [&] { return viewer->loadCandidates(); }, "Could not read the candidates on page 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens the page anew and closes it at the end. The lambdas look up the viewer
        // when they are called, so they use the one just opened.
        open(1);
        measure();
        segmentReply = [] { return Reply::never(); };
        candidatesReply = [] { return Reply::never(); };
        auto read = c.read();
        drainRequests();
        advance(std::chrono::seconds(61));
        EXPECT_FALSE(read.isDone());
        advance(std::chrono::seconds(118));
        EXPECT_FALSE(read.isDone());
        EXPECT_FALSE(logged(c.log));
        advance(std::chrono::seconds(2));
        settle(read);
        EXPECT_TRUE(logged(c.log)) << allLogs();
        EXPECT_FALSE(viewer->candidatesBusy());
        close();
    }
}

// The corners' reach is the snap radius, and is left out while the page's size on screen is unknown.
TEST_F(DocumentViewerSpacesTest, TheCornersReachIsSentOnlyWhenKnown) {
    open(1);
    measure();
    // The reply leaves out the corner kinds and the fraction on drawn lines, as this test is only
    // concerned with what is sent.
    outlineReply = Json::object({{"success", true}, {"points", square(0.1, 0.1, 0.3)}, {"areaM2", 9}});
    const std::vector<vondi::MarkPoint> corners{{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}};
    // Without a known view size the first request would lack the reach too, and the comparison
    // below would mean nothing.
    ASSERT_GT(editor().viewSize.width, 0);
    settle(viewer->outlineFromCorners(corners));
    // Clears the size by hand, with the page still open, so the size is the only thing that
    // differs between the two requests.
    editor().viewSize = {0, 0};
    settle(viewer->outlineFromCorners(corners));
    const auto sent = backend.requestsTo("POST", std::string(kPage) + "outline-corners");
    ASSERT_EQ(sent.size(), 2u);
    const Json known = Json::parse(sent[0].body);
    ASSERT_TRUE(known.contains("reachMM"));
    // Only the sign is checked, because the value depends on how large the page is shown in the
    // test window.
    EXPECT_GT(known.at("reachMM").get<double>(), 0);
    EXPECT_FALSE(Json::parse(sent[1].body).contains("reachMM")) << sent[1].body;
}

// Without an assessment, a measuring session or enough input, no tool sends
// anything or shows anything.
TEST_F(DocumentViewerSpacesTest, NoToolRunsWithoutWhatItNeeds) {
    // Routes for three tools that the fixture does not cover, so that each tool in the table has
    // an endpoint to reach.
    backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/count-symbol",
               [](const LoggedRequest&) { return Reply::json(200, Json::object()); });
    backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/frame",
               [](const LoggedRequest&) { return Reply::json(200, Json::object()); });
    backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/trace-region",
               [](const LoggedRequest&) { return Reply::json(200, Json::object()); });
    const std::vector<vondi::MarkPoint> corners{{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}};
    // Corners, count, frame and sweep are given usable input, so in the first pass it is the
    // missing session that has to stop them. The same table runs again later on a different
    // viewer, since the lambdas read the viewer member at the time of the call.
    const struct {
        const char* what;
        std::function<engine::Future<void>()> run;
    } tools[] = {
        {"spaces", [&] { return viewer->segmentPage(); }},
        {"candidates", [&] { return viewer->loadCandidates(); }},
        {"corners", [&] { return viewer->outlineFromCorners(corners); }},
        {"count", [&] { return viewer->countSymbols({0.2, 0.2}); }},
        {"frame", [&] { return viewer->frameRun({0.2, 0.2}, vondi::MarkRect{0.1, 0.1, 0.3, 0.3}); }},
        {"sweep", [&] { return viewer->traceRegionsAlongPath({{0.1, 0.1}, {0.5, 0.5}}, false); }},
        {"spaces as one", [&] { return viewer->combinePickedSpaces(); }},
        {"combine", [&] { return viewer->combinePickedRegions(false); }},
        {"walls", [&] { return viewer->fileChosenWalls(); }},
    };
    // Counts by path, so requests that opening a document makes elsewhere are left out and only
    // page tools and component filing are seen.
    const auto toolRequests = [&] {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            if (request.path.find("/pages/") != std::string::npos || request.path.find("/components") != std::string::npos) ++n;
        return n;
    };
    // No session: the page is only viewed.
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.what);
        settle(tool.run());
    }
    EXPECT_EQ(toolRequests(), 0u);
    EXPECT_TRUE(toasts().empty()) << ::testing::PrintToString(toasts());

    // A session, but nothing picked, too few corners, an empty stroke.
    measure();
    // Taken after measure(), so anything that starting the session sends is part of the baseline
    // and not blamed on the tools.
    const std::size_t before = toolRequests();
    settle(viewer->outlineFromCorners({{0.1, 0.1}, {0.4, 0.1}}));
    settle(viewer->traceRegionsAlongPath({}, false));
    settle(viewer->combinePickedSpaces());
    settle(viewer->combinePickedRegions(false));
    settle(viewer->fileChosenWalls());
    EXPECT_EQ(toolRequests(), before);
    close();

    // No assessment.
    window = std::make_unique<Gtk::Window>();
    toastLayer = Gtk::manage(new engine::ui::ToastLayer());
    overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toastLayer->setContent(*overlay);
    // Built by hand with a file and a page index but no assessment, which is the one thing this
    // part is about. The widgets are managed, so their containers own them and the window at the
    // top owns the whole tree.
    viewer = Gtk::manage(new DocumentViewer(screenRef(), {.file = sheetFile("f1"), .pageIndex = 1, .onPageChanged = [](int) {}}));
    overlay->setContent(*viewer);
    window->add(*toastLayer);
    window->show_all();
    drain();
    // The backend still holds the requests of the earlier parts, so this part too compares with a
    // baseline instead of 0.
    const std::size_t unowned = toolRequests();
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.what);
        settle(tool.run());
    }
    EXPECT_EQ(toolRequests(), unowned);
    EXPECT_TRUE(toasts().empty()) << ::testing::PrintToString(toasts());
}

}  // namespace
}  // namespace quillory::tender_testing
