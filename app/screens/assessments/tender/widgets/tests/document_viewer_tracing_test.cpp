// The viewer's region tracing tools against the loopback backend: the pick
// slot, the bodies sent, what each reply adds and toasts; and the toasts
// built from the replies.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"
#include "app/services/api/pdf_pages_api.h"

#include <gtkmm/scale.h>

#include <limits>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;

// A side the trace laid on drawn line work. The toasts count these sides against all edges, so
// three of them beside one opening read as 3 of 4 sides.
TracedRegionEdge ink() { return {.fitted = true}; }

// The area is passed in and has nothing to do with the square's points, so a figure in a toast can
// be traced to areaM2. With no edges given, the toast has no sides to count and leaves that phrase
// out.
TracedRegion region(double area, std::vector<TracedRegionEdge> edges = {}) {
    TracedRegion out;
    out.points = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}};
    out.areaM2 = area;
    out.edges = std::move(edges);
    return out;
}

TEST(DrawingToolToasts, TracedRegion) {
    TracedRegion gaps = region(12.4, {ink(), ink(), ink(), ink()});
    // The toast shows the gap to one decimal, so 35.26 must read 35.3.
    gaps.gapClosedMM = 35.26;
    TracedRegion covered = region(12.4);
    // It is the source that picks the wording for a stamped pattern. The region below also carries
    // a covering but keeps its default source, so it reads as measured to the walls, with the
    // covering's name added at the end.
    covered.source = "covering";
    covered.covering = TracedRegionCovering{.kind = "tiled", .layer = "ROOF"};
    TracedRegion onCovering = region(3, {ink()});
    onCovering.covering = TracedRegionCovering{.kind = "solid"};
    // Not-a-number, a width of 1e300 and infinity go through the formatting together. No exact
    // wording is fixed for them, as the empty expected toast of the last case shows.
    TracedRegion nan = region(std::numeric_limits<double>::quiet_NaN(), {ink(), {.opening = true, .widthMM = 1e300}});
    nan.gapClosedMM = std::numeric_limits<double>::infinity();
    // The opening cases also fix which widths are named: 910 and 1200 mm are listed, while 450 mm
    // still counts as an opening but its width is left out.
    const struct {
        const char* what;
        TracedRegion region;
        std::string toast;
    } cases[] = {
        {"every side on ink", region(12.4, {ink(), ink(), ink(), ink()}),
         "Measured to the walls — 12.40 m² (every side on drawn line work)"},
        {"gaps closed", gaps, "Measured to the walls — 12.40 m² (every side on drawn line work, gaps up to 35.3 mm closed)"},
        {"an opening", region(12.4, {ink(), ink(), ink(), {.opening = true, .widthMM = 910}}),
         "Measured to the walls — 12.40 m² (3 of 4 sides on drawn line work; the dashed sides are openings — drag "
         "their corners to correct them; the opening is 910 mm wide)"},
        {"two openings", region(12.4, {ink(), ink(), {.opening = true, .widthMM = 910}, {.opening = true, .widthMM = 1200}}),
         "Measured to the walls — 12.40 m² (2 of 4 sides on drawn line work; the dashed sides are openings — drag "
         "their corners to correct them; the openings are 910 mm and 1200 mm wide)"},
        {"a boundary drawn", region(12.4, {ink(), ink(), ink(), {.added = true}}),
         "Measured to the walls — 12.40 m² (3 of 4 sides on drawn line work; the dashed sides are the boundaries you "
         "drew — drag their corners to correct them)"},
        {"openings and a boundary", region(12.4, {ink(), ink(), {.opening = true, .widthMM = 910}, {.added = true}}),
         "Measured to the walls — 12.40 m² (2 of 4 sides on drawn line work; the dashed sides are openings and the 1 "
         "you drew — drag their corners to correct them; the opening is 910 mm wide)"},
        {"a narrow opening is not listed", region(12.4, {ink(), ink(), ink(), {.opening = true, .widthMM = 450}}),
         "Measured to the walls — 12.40 m² (3 of 4 sides on drawn line work; the dashed sides are openings — drag "
         "their corners to correct them)"},
        {"covered", covered,
         "Measured the stamped pattern on ROOF — 12.40 m² (the extent of what covers it, not a drawn boundary)"},
        {"on a covering", onCovering, "Measured to the walls — 3.00 m² (every side on drawn line work) on flat-toned surface"},
        {"no scale, no edges", region(0), "Traced the drawn outline — no area (this page has no scale yet)"},
        {"no figures that make sense", nan, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string toast = tracedRegionToast(c.region);
        // An empty expected toast stands for any text at all, so that case checks just that
        // something is said.
        if (!c.toast.empty()) EXPECT_EQ(toast, c.toast);
        else EXPECT_FALSE(toast.empty());
    }
}

// The layer is appended only where one is set, and a kind the function does not know, here woven,
// falls back to the general words.
TEST(DrawingToolToasts, CoveringNames) {
    const std::pair<TracedRegionCovering, std::string> cases[] = {
        {{.kind = "ruled"}, "evenly ruled surface"},
        {{.kind = "texture"}, "surface of repeated marks"},
        {{.kind = "solid", .layer = "A-FLOR"}, "flat-toned surface on A-FLOR"},
        {{.kind = "tiled"}, "stamped pattern"},
        {{.kind = "woven"}, "covered surface"},
    };
    for (const auto& [covering, words] : cases) EXPECT_EQ(coveringName(covering), words);
}

// The total comes from one of two places. A reply in parts gives its own totalAreaM2, so 30.00 is
// shown although its regions add up to 9; otherwise the regions are summed, 4 + 5.5 = 9.50.
TEST(DrawingToolToasts, Alike) {
    TracedRegionResult parts;
    parts.parts = true;
    parts.totalAreaM2 = 30;
    parts.regions = {region(4), region(5)};
    TracedRegionResult summed;
    summed.regions = {region(4), region(5.5)};
    // An area of 0 means there is no scale, so the toast must say that instead of printing 0.00
    // m².
    TracedRegionResult noScale;
    noScale.regions = {region(0)};
    TracedRegionResult elsewhere = summed;
    // These are counted and summed apart from the areas taken: 2 + 1.25 gives the 3.25 m² in the
    // toast.
    elsewhere.elsewhere = {region(2), region(1.25)};
    TracedRegionResult elsewhereNoScale = noScale;
    elsewhereNoScale.elsewhere = {region(0)};
    const struct {
        TracedRegionResult reply;
        // The count in the toast is this argument and not the length of the reply's list: the
        // summed reply holds two regions but reads as 1 area when 1 is passed.
        std::size_t added;
        std::string toast;
    } cases[] = {
        {parts, 2, "Took 2 areas drawn the same way — 30.00 m² in total"},
        {summed, 1, "Took 1 area drawn the same way — 9.50 m² in total"},
        {noScale, 1, "Took 1 area drawn the same way (this page has no scale yet)"},
        {elsewhere, 2,
         "Took 2 areas drawn the same way — 9.50 m² in total; 2 more (3.25 m²) of the same material sits outside your "
         "box — widen it if that is yours too"},
        {elsewhereNoScale, 1,
         "Took 1 area drawn the same way (this page has no scale yet); 1 more of the same material sits outside your "
         "box — widen it if that is yours too"},
    };
    for (const auto& c : cases) EXPECT_EQ(alikeToast(c.reply, c.added), c.toast);
}

Json pointJson(double x, double y) { return Json::object({{"x", x}, {"y", y}}); }

// Corners are laid two to a row, 0.1 apart: 0 and 1 at y 0.1, 2 and 3 at y 0.2. Passing 2 gives a
// region too short to enclose anything, whatever area it claims.
Json regionJson(double area, int corners = 4) {
    Json points = Json::array();
    for (int i = 0; i < corners; ++i) points.push_back(pointJson(0.1 + 0.1 * (i % 2), 0.1 + 0.1 * (i / 2)));
    return Json::object({{"points", std::move(points)}, {"areaM2", area}});
}

// A reply that succeeded. With the message left empty the viewer has to word its own toast.
Json traced(Json regions, std::string message = "") {
    return Json::object({{"success", true}, {"regions", std::move(regions)}, {"message", std::move(message)}});
}

// Adds the trace route to the saving fixture. The tests change what the server answers by
// assigning traceReply, and read what was sent through traceBodies.
class DocumentViewerTracingTest : public DocumentViewerSavingTest {
protected:
    // The path counts pages from 1, so page 2 here is the page that open(1) shows by its index.
    static constexpr const char* kTrace = "/go-api/assessments/a1/files/f1/pages/2/trace-region";
    std::function<Reply()> traceReply = [] { return Reply::json(200, traced(Json::array({regionJson(12.4)}))); };

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        // The route looks traceReply up at each request instead of keeping a copy, so a test can
        // assign another reply between two picks without registering the route again.
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/trace-region",
                   [this](const LoggedRequest&) { return traceReply(); });
        // Gives page 2, the one these tests trace on, a scale and a paper size.
        pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    }
    // Bodies sent for page 2 of this one file; a request to another path would not show up here.
    std::vector<std::string> traceBodies() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requestsTo("POST", kTrace)) out.push_back(request.body);
        return out;
    }
    // Commits an upright line at x 0.5 from y 0.1 to 0.9. The editor must have its session before
    // this is called, so measure() comes first.
    void drawBoundary() {
        editor().setTool(PdfMeasureTool::boundary);
        editor().beginDraft({0.5, 0.1});
        editor().updateDraft({0.5, 0.9});
        editor().commitDraft();
    }
};

TEST_F(DocumentViewerTracingTest, EachToolSendsItsBodyAndAddsWhatComesBack) {
    open(1);
    measure();
    drawBoundary();
    // The boundary drawn above must travel with all four requests below, as a list of point lists.
    const std::string boundaries = R"("boundaries":[[{"x":0.5,"y":0.1},{"x":0.5,"y":0.9}]])";
    // Counted after the boundary is drawn, so the difference at the end is made up of traced marks
    // alone.
    const std::size_t before = editor().annotations().size();

    // The region comes back without edges, hence the short toast with no word on sides.
    settle(viewer->traceRegionAt({0.25, 0.5}));
    EXPECT_TRUE(toasted("Traced the drawn outline — 12.40 m²")) << ::testing::PrintToString(toasts());

    // From here on each reply holds two regions and a message of its own.
    traceReply = [] { return Reply::json(200, traced(Json::array({regionJson(2), regionJson(3)}), "Filled 2 rooms")); };
    // The brush size belongs to the fill request; the bodies below show fillMM there and in no
    // other.
    editor().setFillMM(4.5);
    settle(viewer->fillRegions({{0.2, 0.2}, {0.6, 0.6}}));
    EXPECT_TRUE(toasted("Filled 2 rooms"));

    // The same message is still in the reply, but this tool words its own toast from the areas: 2
    // + 3 = 5.00 m². The box is sent as alikeWithin.
    settle(viewer->traceAlike({0.3, 0.3}, vondi::MarkRect{0.1, 0.2, 0.7, 0.8}));
    EXPECT_TRUE(toasted("Took 2 areas drawn the same way — 5.00 m² in total"));
    // Without a box the alikeWithin key is left out altogether instead of being sent as null.
    settle(viewer->traceAlike({0.3, 0.3}));

    // Bodies are compared as whole strings, so the order of the keys and the way numbers are
    // written count as well as the values.
    EXPECT_EQ(traceBodies(),
              (std::vector<std::string>{
                  R"({"point":{"x":0.25,"y":0.5},)" + boundaries + R"(,"grow":true,"covering":true})",
                  R"({"path":[{"x":0.2,"y":0.2},{"x":0.6,"y":0.6}],)" + boundaries + R"(,"fillMM":4.5})",
                  R"({"point":{"x":0.3,"y":0.3},)" + boundaries +
                      R"(,"grow":true,"alike":true,"alikeWithin":{"x0":0.1,"y0":0.2,"x1":0.7,"y1":0.8}})",
                  R"({"point":{"x":0.3,"y":0.3},)" + boundaries + R"(,"grow":true,"alike":true})",
              }));
    // One mark from the trace, two from the fill and two from each of the alike picks.
    EXPECT_EQ(editor().annotations().size(), before + 1 + 2 + 2 + 2);
    EXPECT_FALSE(editor().pendingPick());
    // The marks reach the server with the debounced save.
    EXPECT_TRUE(viewer->editSavePending());
}

TEST_F(DocumentViewerTracingTest, NothingIsSentWithoutAnAssessmentSessionOrStroke) {
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    // No session yet.
    settle(viewer->traceRegionAt({0.2, 0.2}));
    // With a session started, the pick below still sends nothing, because its stroke has no
    // points.
    measure();
    settle(viewer->fillRegions({}));
    EXPECT_TRUE(traceBodies().empty());
    EXPECT_TRUE(toasts().empty());

    close();
    // The widgets are put together by hand here because these inputs leave assessmentId out. Each
    // managed widget belongs to the container it is added to, and the window holds the whole tree.
    window = std::make_unique<Gtk::Window>();
    toastLayer = Gtk::manage(new engine::ui::ToastLayer());
    overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toastLayer->setContent(*overlay);
    viewer = Gtk::manage(new DocumentViewer(screenRef(), {.file = sheetFile("f1"), .pageIndex = 1, .onPageChanged = [](int) {}}));
    overlay->setContent(*viewer);
    window->add(*toastLayer);
    window->show_all();
    drain();
    settle(viewer->traceRegionAt({0.2, 0.2}));
    // An empty id would leave two slashes in a row in the path, which traceBodies would not find
    // as it looks under a1.
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments//files/f1/pages/2/trace-region").empty());
    EXPECT_TRUE(toasts().empty());
}

TEST_F(DocumentViewerTracingTest, OnePickAtATime) {
    open(1);
    measure();
    bool hold = true;
    traceReply = [&] { return hold ? Reply::never() : Reply::json(200, traced(Json::array({regionJson(12.4)}))); };
    // The future is kept and not settled, since the backend holds the reply back. Draining lets
    // the request go out, so the slot is taken when the next picks come.
    auto first = viewer->traceRegionAt({0.2, 0.2});
    drainRequests();
    ASSERT_EQ(editor().pendingPick(), (vondi::MarkPoint{0.2, 0.2}));
    // All three tools share the one slot. Both picks here finish at once with a toast, and the
    // single body counted below is the first pick's.
    settle(viewer->fillRegions({{0.4, 0.4}}));
    settle(viewer->traceAlike({0.5, 0.5}));
    EXPECT_EQ(traceBodies().size(), 1u);
    EXPECT_TRUE(toasted("Still reading this page — the pick already made is coming back. The first pick on a sheet "
                        "takes longest; the ones after it are quick."));
    // Answers the request that was held; the pick then ends as usual and frees the slot.
    backend.releasePending(Reply::json(200, traced(Json::array({regionJson(12.4)}))));
    settle(first);
    EXPECT_TRUE(toasted("Traced the drawn outline — 12.40 m²"));
    EXPECT_FALSE(editor().pendingPick());
}

TEST_F(DocumentViewerTracingTest, AReplyForAPageLeftIsDroppedAndTheSlotFreed) {
    open(1);
    measure();
    traceReply = [] { return Reply::never(); };
    const std::size_t before = editor().annotations().size();
    auto pick = viewer->traceRegionAt({0.2, 0.2});
    drainRequests();
    // The page changes while the reply is still out. Index 2 is page 3, and the wait below makes
    // sure the editor has moved before the reply is let go.
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2, .onPageChanged = [](int) {}});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return editor().pageNumber() == 3; }));
    backend.releasePending(Reply::json(200, traced(Json::array({regionJson(12.4)}))));
    settle(pick);
    EXPECT_FALSE(editor().pendingPick());
    EXPECT_FALSE(toasted("Traced the drawn outline — 12.40 m²"));
    // Bounded from above only: the editor now holds page 3, whose marks need not number the same
    // as those of page 2.
    EXPECT_LE(editor().annotations().size(), before);
}

TEST_F(DocumentViewerTracingTest, RefusalsAndNotices) {
    open(1);
    measure();
    const std::size_t before = editor().annotations().size();
    // Each pick is a function so that it starts in the loop, after its reply is in place. In the
    // first case the second region has four corners, yet nothing is added: the short first region
    // settles it. The message with angle brackets must reach the toast letter for letter.
    const struct {
        const char* what;
        Json reply;
        std::function<engine::Future<void>()> pick;
        std::string toast;
    } cases[] = {
        {"a trace of two points", traced(Json::array({regionJson(1, 2), regionJson(5)})),
         [&] { return viewer->traceRegionAt({0.2, 0.2}); }, "That outline did not close a shape, so nothing was added."},
        {"a fill of two points", traced(Json::array({regionJson(1, 2)})),
         [&] { return viewer->fillRegions({{0.2, 0.2}}); },
         "The spaces that stroke ran through have too few corners to enclose an area."},
        {"alike of two points", traced(Json::array({regionJson(1, 2)})), [&] { return viewer->traceAlike({0.2, 0.2}); },
         "Nothing drawn like that has enough corners to enclose an area."},
        {"no success", Json::object({{"success", false}, {"message", "No closed outline <b>here</b>"}}),
         [&] { return viewer->traceRegionAt({0.2, 0.2}); }, "No closed outline <b>here</b>"},
        {"no regions", Json::object({{"success", true}, {"message", "Nothing to fill"}}),
         [&] { return viewer->fillRegions({{0.2, 0.2}}); }, "Nothing to fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the case by reference, so the request has to be answered before this turn of the
        // loop ends; settling the pick on the next line sees to that.
        traceReply = [&] { return Reply::json(200, c.reply); };
        settle(c.pick());
        EXPECT_TRUE(toasted(c.toast)) << ::testing::PrintToString(toasts());
        EXPECT_EQ(editor().annotations().size(), before);
        EXPECT_FALSE(editor().pendingPick());
    }
    // The 2 at the end is the number of corners received, not the page.
    EXPECT_TRUE(logged("Traced region on page 2 has too few vertices to enclose an area: 2"));
    // No mark was added by these refusals, so there is nothing to save.
    EXPECT_FALSE(viewer->editSavePending());
}

TEST_F(DocumentViewerTracingTest, FailuresToastAndLogWithThePage) {
    open(1);
    measure();
    // The server's text is trimmed before it joins the toast, as its trailing space shows. A
    // dropped connection gets the general connection text instead.
    const struct {
        const char* what;
        Reply reply;
        std::function<engine::Future<void>()> pick;
        std::string toast;
        std::string log;
    } cases[] = {
        {"trace, a message", Reply::json(500, Json::object({{"error", "tracer down "}})),
         [&] { return viewer->traceRegionAt({0.2, 0.2}); }, "Could not trace a shape here: tracer down",
         "Could not trace a region on page 2: "},
        {"fill, the connection dropped", Reply::drop(), [&] { return viewer->fillRegions({{0.2, 0.2}}); },
         "Could not fill along that stroke: Unable to connect to server. Please check your internet connection.",
         "Could not fill regions on page 2: "},
        // A reply that is no object fails without a server message.
        {"alike, not an object", Reply::json(200, Json::array()), [&] { return viewer->traceAlike({0.2, 0.2}); },
         "Could not take the alike shapes.", "Could not take alike regions on page 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        traceReply = [&] { return c.reply; };
        settle(c.pick());
        EXPECT_TRUE(toasted(c.toast)) << ::testing::PrintToString(toasts());
        // The expected log stops at the colon, so the wording of the error behind it stays free.
        EXPECT_TRUE(logged(c.log)) << allLogs();
        EXPECT_FALSE(editor().pendingPick());
    }
}

TEST_F(DocumentViewerTracingTest, AToolThatNeverAnswersFailsAtAMinute) {
    open(1);
    measure();
    traceReply = [] { return Reply::never(); };
    auto pick = viewer->traceRegionAt({0.2, 0.2});
    drainRequests();
    // The limit is closed in from both sides: still waiting at 59 seconds, failed by 61.
    advance(std::chrono::seconds(59));
    EXPECT_FALSE(pick.isDone());
    EXPECT_TRUE(editor().pendingPick());
    advance(std::chrono::seconds(2));
    settle(pick);
    EXPECT_FALSE(editor().pendingPick());
    EXPECT_TRUE(logged("Could not trace a region on page 2: ")) << allLogs();
}

TEST_F(DocumentViewerTracingTest, TheFillSizeControlShowsAndSetsTheSize) {
    open(1);
    measure();
    // The slider exists only while the fill tool is chosen, so the tool is tapped before it is
    // looked up.
    testing_support::tap(*findByName(*viewer, "measure-tool-fill"));
    drain();
    auto* slider = dynamic_cast<Gtk::Scale*>(findByName(*viewer, "measure-fill-size-slider"));
    ASSERT_TRUE(slider);
    auto* value = dynamic_cast<Gtk::Label*>(findByName(*viewer, "measure-fill-size-value"));
    EXPECT_EQ(std::string(value->get_text()), "3.0 mm");
    int width = 0, height = 0;
    slider->get_size_request(width, height);
    EXPECT_EQ(width, 110);
    // The label rounds but the editor keeps the exact 7.25. That number is an exact binary half,
    // which printf would usually round to the even 7.2, so the expected 7.3 asks for rounding half
    // up.
    slider->set_value(7.25);
    drain();
    // The editor's notice keeps the same control.
    EXPECT_EQ(findByName(*viewer, "measure-fill-size-slider"), slider);
    EXPECT_EQ(std::string(value->get_text()), "7.3 mm");
    EXPECT_EQ(editor().fillMM(), 7.25);
    // Choosing another tool takes the slider away, so the two pointers found above must not be
    // used after this.
    testing_support::tap(*findByName(*viewer, "measure-tool-line"));
    drain();
    EXPECT_FALSE(findByName(*viewer, "measure-fill-size-slider"));
}

}  // namespace
}  // namespace quillory::tender_testing
