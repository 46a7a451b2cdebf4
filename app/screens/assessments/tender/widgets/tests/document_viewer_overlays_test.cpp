// What the viewer paints over its pages and lays over them, its take-off
// schedule and its bottom chips, against the loopback backend.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/document_viewer_painting.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "testing/recording_canvas.h"
#include "vondi_common/models/line_item.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/theme/app_theme.h"

#include <cmath>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::RecordingCanvas;

// Masks off the alpha byte, so fills and strokes are matched by red, green and blue alone. The
// viewer may lay a theme colour down faintly, as with the 0.08 outline fill below, and it must
// still be found.
constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Gives the nested form the schedule uses for outlines: {{0.1, 0.2}} becomes [[0.1, 0.2]]. An
// empty list gives an empty array, not null.
Json ring(std::vector<std::pair<double, double>> points) {
    Json out = Json::array();
    for (const auto& [x, y] : points) out.push_back(Json::array({x, y}));
    return out;
}

// One mark in the form the take-off route replies with. The page counts from 1. Leaving out the
// ring gives a mark without an outline of its own, a case the painting test relies on, and the
// area of 12.5 is what its label text is checked against.
Json scheduleMark(const std::string& id, int page, Json drawingRing = Json::array(), Json holes = Json::array()) {
    return Json::object({{"id", id}, {"page", page}, {"disputed", true}, {"drawingRing", std::move(drawingRing)},
                         {"drawingHoles", std::move(holes)}, {"drawingAreaM2", 12.5},
                         {"lineItemIds", Json::array({"li-1"})}});
}

// Counts the moveTo ops, since a contour starts with one. A ring with one hole gives 2; on a
// dashed path the result is the number of dashes.
int contours(const vondi::CanvasPath& path) {
    int n = 0;
    for (const auto& op : path.ops()) n += op.verb == vondi::CanvasPath::Verb::moveTo;
    return n;
}

// Lengths of each piece of a dashed path.
std::vector<double> pieceLengths(const vondi::CanvasPath& path) {
    std::vector<double> out;
    double x = 0, y = 0;
    for (const auto& op : path.ops()) {
        // A moveTo opens a new piece at length 0, and later ops add the straight distance from the
        // previous point. The first two values of an op are read as its end, which suits paths
        // made of moves and lines. Ops before the first moveTo are skipped, because there is no
        // piece to add to.
        if (op.verb == vondi::CanvasPath::Verb::moveTo) out.push_back(0);
        else if (!out.empty()) out.back() += std::hypot(op.v[0] - x, op.v[1] - y);
        x = op.v[0];
        y = op.v[1];
    }
    return out;
}

// Opens a real viewer in a window, feeds it a take-off schedule from the loopback backend and
// records what it paints. Tests set the schedule or the two flags first, call openAt, wait for
// ready() and then change state through the same providers the viewer reads. After a change they
// drain before painting, so that the viewer has caught up.
class DocumentViewerOverlaysTest : public DocumentViewerSavingTest {
protected:
    // Starts without layers, so tests that do not care about the schedule still get a valid
    // answer.
    Json schedule = Json::object({{"layers", Json::array()}});
    // Checked before failSchedule in the route, so holding wins when both are set.
    bool holdSchedule = false;
    bool failSchedule = false;
    std::vector<engine::Completer<bool>> heldSchedules;
    // The page indexes the viewer asked for, counted from 0: page 4 is recorded as 3. The callback
    // merely records and does not turn the page, so a test that needs the move must pass the new
    // index through setInputs itself.
    std::vector<int> pagesAsked;

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        // The flags and the schedule are read when a request arrives, not when the route is set
        // up. A test can therefore change the answer between two loads of the same viewer.
        backend.on("GET", "/go-api/assessments/:a/files/:f/takeoff", [this](const LoggedRequest&) {
            if (holdSchedule) return Reply::never();
            if (failSchedule) return Reply::json(400, Json::object({{"error", "ledger down"}}));
            return Reply::json(200, schedule);
        });
    }
    // Puts the marks into a single layer. Call it before openAt or before a forced refresh,
    // because a schedule that was read successfully is kept and a later change here would go
    // unseen.
    void withMarks(std::vector<Json> marks) {
        schedule = Json::object({{"layers", Json::array({Json::object({{"name", "Walls"}, {"marks", Json(marks)}})})}});
    }
    // Can be called again within one test: close() runs first, then the window, both layers and
    // the viewer are built anew. The page index counts from 0, and an empty assessment id opens
    // the viewer without an assessment.
    DocumentViewer& openAt(int pageIndex, std::string assessmentId = kId) {
        close();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        // Managed by its GTK parent, so this pointer and any widget found below it are good only
        // until the next openAt or close.
        viewer = Gtk::manage(new DocumentViewer(screenRef(), {.assessmentId = std::move(assessmentId),
                                                              .file = sheetFile("f1"),
                                                              .pageIndex = pageIndex,
                                                              .onPageChanged = [this](int index) { pagesAsked.push_back(index); }}));
        overlay->setContent(*viewer);
        window->add(*toastLayer);
        window->show_all();
        drain();
        return *viewer;
    }
    // Keyed by assessment and file. The key must match what openAt passes in, or a toggle would
    // change state that this viewer does not look at.
    std::shared_ptr<TakeoffOverlayVisibilityNotifier> visibility() {
        return container->read(takeoffOverlayVisibilityProvider({kId, "f1"}).notifier());
    }
    std::shared_ptr<TenderAssessmentController> tender() {
        return container->read(tenderAssessmentControllerProvider(kId).notifier());
    }
    // Counts reads for file f1 alone, so a switch to f2 does not disturb the number.
    std::size_t scheduleReads() const { return backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size(); }
    std::uint32_t errorColour() { return viewers::themeOf(*viewer).colorScheme.error; }
    // Calls the painting hook directly on a fixed 1000 by 700 rectangle, so results do not hang on
    // the window's layout. Here the page counts from 1, unlike the index given to openAt.
    RecordingCanvas paint(int pageNumber) {
        RecordingCanvas canvas;
        viewer->paintPageOverlay(canvas, {0, 0, 1000, 700}, pageNumber);
        return canvas;
    }
    // The pointers lead into the canvas passed in. A temporary from paint() lasts until the end of
    // the full expression, enough for an empty() check; tests that look into a fill keep the
    // canvas in a local. Painting order is preserved, so the first entry was painted first.
    std::vector<const RecordingCanvas::Fill*> fillsIn(const RecordingCanvas& canvas, std::uint32_t colour) {
        std::vector<const RecordingCanvas::Fill*> out;
        for (const auto& fill : canvas.fills())
            if ((fill.color & kRgb) == (colour & kRgb)) out.push_back(&fill);
        return out;
    }
    std::vector<const RecordingCanvas::Stroke*> strokesIn(const RecordingCanvas& canvas, std::uint32_t colour) {
        std::vector<const RecordingCanvas::Stroke*> out;
        for (const auto& stroke : canvas.strokes())
            if ((stroke.stroke.color & kRgb) == (colour & kRgb)) out.push_back(&stroke);
        return out;
    }
    // Gives a mark a colour of its own, by which it is recognised in the recording. Without a
    // layer name the metadata is left untouched.
    vondi::AnnotationPtr colouredMark(const std::string& id, std::uint32_t colour, double x, const std::string& layer = "") {
        auto mark = serverMark(id, x);
        mark->paint.color = colour;
        if (!layer.empty()) mark->metadata["layer"] = layer;
        return mark;
    }
};

// The square's outline is 400 long and a dash with its gap takes 10, which gives exactly 40
// dashes. Each side of 100 is a whole number of periods, so no dash is cut short at the end.
TEST(ComparedOutlineDashes, SixOnFourOffAndAShortContourIsOneDash) {
    vondi::CanvasPath square;
    square.moveTo(0, 0);
    square.lineTo(100, 0);
    square.lineTo(100, 100);
    square.lineTo(0, 100);
    square.close();
    const std::vector<double> lengths = pieceLengths(dashedOutline(square));
    ASSERT_EQ(lengths.size(), 40u);
    for (double length : lengths) EXPECT_NEAR(length, 6, 1e-9);
    // A dash over a corner stays one piece.
    vondi::CanvasPath corner;
    corner.moveTo(0, 0);
    corner.lineTo(8, 0);
    corner.lineTo(8, 8);
    const vondi::CanvasPath cornered = dashedOutline(corner);
    EXPECT_EQ(contours(cornered), 2);
    EXPECT_NEAR(pieceLengths(cornered).front(), 6, 1e-9);

    vondi::CanvasPath tiny;
    // The sides are 2, about 1.8 and about 1.8, some 5.6 in all. That is less than one dash of 6,
    // so the whole contour is drawn as a single piece.
    tiny.moveTo(0, 0);
    tiny.lineTo(2, 0);
    tiny.lineTo(1, 1.5);
    tiny.close();
    EXPECT_EQ(contours(dashedOutline(tiny)), 1);

    // Only what reaches the visible part is dashed, however long the contour.
    vondi::CanvasPath vast;
    // Dashing all of this line would take two million pieces. The visible part is 100 wide and
    // holds ten periods; the upper bound of 12 leaves room for dashes that reach in over an edge.
    vast.moveTo(-1e7, 5);
    vast.lineTo(1e7, 5);
    const vondi::CanvasRect visible{0, 0, 100, 100};
    const vondi::CanvasPath seen = dashedOutline(vast, &visible);
    EXPECT_LE(contours(seen), 12);
    EXPECT_GE(contours(seen), 10);
}

TEST_F(DocumentViewerOverlaysTest, PagePaintingTable) {
    // The second hole has just two points and encloses nothing, which the contour count below
    // depends on. The mark 0xe has no ring at all.
    withMarks({scheduleMark("0xc", 3, ring({{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}}),
                            Json::array({ring({{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}}), ring({{0.4, 0.4}, {0.45, 0.45}})})),
               scheduleMark("0xe", 3)});
    openAt(2);
    ASSERT_TRUE(ready());
    // The schedule arrives separately from the page, and the compared mark is looked up in it by
    // id. Painting before it is there would find no outline.
    ASSERT_TRUE(pumpUntil([&] { return viewer->takeoffSchedule() != nullptr; }));
    const std::uint32_t error = errorColour();

    // Nothing is compared yet.
    EXPECT_TRUE(fillsIn(paint(3), error).empty());
    visibility()->toggleCompared("0xc");
    drain();
    EXPECT_TRUE(fillsIn(paint(2), error).empty()) << "the compared mark lies on page 3";
    {
        const RecordingCanvas canvas = paint(3);
        const auto fills = fillsIn(canvas, error);
        ASSERT_EQ(fills.size(), 2u) << "the outline and its label chip";
        // With even-odd filling the hole stays open whichever way round its points run.
        EXPECT_EQ(fills[0]->rule, vondi::CanvasFillRule::evenOdd);
        // 0.08 of 255 is 20.4, stored as 20.
        EXPECT_EQ(fills[0]->color >> 24, 20u) << "alpha 0.08";
        EXPECT_EQ(contours(fills[0]->path), 2) << "the ring and the hole; the two-point hole is left out";
        const auto strokes = strokesIn(canvas, error);
        ASSERT_FALSE(strokes.empty());
        EXPECT_DOUBLE_EQ(strokes[0]->stroke.width, 1.5);
        ASSERT_EQ(canvas.textRuns().size(), 1u);
        EXPECT_EQ(canvas.textRuns()[0].text, "drawing: 12.50 m²");
        EXPECT_EQ(canvas.textRuns()[0].style.fontSize, 11);
        EXPECT_EQ(canvas.textRuns()[0].style.weight, 600);
        // Each save was matched by a restore, so the painter leaves no clip or transform behind
        // for whatever is painted next.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    // The dashes keep 6 on the screen at every zoom.
    for (double zoom : {1.0, 2.0, 4.0}) {
        // The stroke is recorded with a scale of 1 / zoom, while its path is dashed in screen
        // units. At zoom 4 the scale is 0.25 and the first piece still measures 6, so the page's
        // own magnification brings it back to 6 on the screen.
        viewer->pdfController().zoomTo(zoom);
        drain();
        const RecordingCanvas canvas = paint(3);
        const auto strokes = strokesIn(canvas, error);
        ASSERT_FALSE(strokes.empty()) << zoom;
        EXPECT_NEAR(strokes[0]->transform.xx, 1 / zoom, 1e-9) << zoom;
        EXPECT_NEAR(pieceLengths(strokes[0]->path).front(), 6, 1e-6) << zoom;
    }
    viewer->pdfController().zoomTo(1);
    drain();
    // A compared mark without a ring of its own draws nothing anywhere.
    visibility()->toggleCompared("0xe");
    drain();
    // One mark is compared at a time, so choosing 0xe has also taken the outline of 0xc off page
    // 3.
    for (int page : {2, 3}) EXPECT_TRUE(fillsIn(paint(page), error).empty()) << page;
    // Brings the outline of 0xc back. Without something painted on page 3 beforehand, the empty
    // result in measure mode would prove nothing.
    visibility()->toggleCompared("0xc");
    drain();

    // The page being measured gets nothing from here: the edit overlay draws it.
    EXPECT_FALSE(paint(3).ops().empty());
    viewer->toggleMeasureMode();
    ASSERT_TRUE(pumpUntil([&] { return editor().pageNumber() == 3; }));
    EXPECT_TRUE(paint(3).ops().empty());
}

TEST_F(DocumentViewerOverlaysTest, SavedMarksFollowTheVisibilityAndShownShapesIgnoreIt) {
    // Three colours that differ from one another, so one recording tells which of the marks were
    // drawn.
    const std::uint32_t walls = 0xFF112233u, doors = 0xFF445566u, index = 0xFF778899u;
    openAt(1);
    ASSERT_TRUE(ready());
    vondi::AnnotationOverlayData data;
    data.pageUid = "p2";
    data.annotations = {colouredMark("0x1", walls, 0.1, "Walls"), colouredMark("0x2", doors, 0.4, "Doors")};
    data.indexAnnotations = {colouredMark("0xi", index, 0.7)};
    // Hands the marks to the viewer directly, in place of what the backend holds for page 2. Index
    // marks travel in a list of their own, because they are hidden until asked for or highlighted.
    viewer->adoptPageOverlay(2, data);
    drain();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool walls, doors, index;
    };
    // The rows run in order and each builds on the state the one before left behind. Walls stays
    // hidden from the second row on, so moving or dropping a row changes what the later ones see.
    const std::vector<Case> cases{
        {"all shown", [] {}, true, true, false},
        {"a hidden layer", [&] { visibility()->toggleLayer("Walls"); }, false, true, false},
        {"focused on its hidden layer", [&] { visibility()->toggleFocus({"0x1"}); }, true, true, false},
        {"all index marks", [&] {
             // Toggling the same set again ends the focus, and the hidden layer takes effect once
             // more.
             visibility()->toggleFocus({"0x1"});
             testing_support::click(*viewer, "document_viewer_index_marks");
         }, false, true, true},
        {"a highlighted index mark", [&] {
             // The second click switches the index marks off again, so that the highlight alone
             // can account for the mark being drawn.
             testing_support::click(*viewer, "document_viewer_index_marks");
             tender()->setHighlightedAnnotations({"0xi"});
         }, false, true, true},
    };
    for (const Case& c : cases) {
        c.set();
        drain();
        const RecordingCanvas canvas = paint(2);
        // A stroke or a fill in the mark's colour counts as drawn, so the check does not depend on
        // how this kind of mark is painted.
        EXPECT_EQ(!strokesIn(canvas, walls).empty() || !fillsIn(canvas, walls).empty(), c.walls) << c.what;
        EXPECT_EQ(!strokesIn(canvas, doors).empty() || !fillsIn(canvas, doors).empty(), c.doors) << c.what;
        EXPECT_EQ(!strokesIn(canvas, index).empty() || !fillsIn(canvas, index).empty(), c.index) << c.what;
    }
    // The highlight halo.
    tender()->setHighlightedAnnotations({"0x2"});
    drain();
    // This colour belongs to none of the three marks, so a stroke in it comes from the highlight.
    EXPECT_FALSE(strokesIn(paint(2), 0xFFE6007Eu).empty());

    // The agent's shapes: this file and page only, whatever is hidden.
    visibility()->toggleLayer("Doors");
    const Json shape = Json::object({{"key", "Kitchen"}, {"points", Json::array({Json::array({0.1, 0.1}), Json::array({0.3, 0.3})})}});
    const std::uint32_t primary = viewers::themeOf(*viewer).colorScheme.primary;
    // Page 2 is painted every time. The first row differs in the file alone and the second in the
    // page alone, so both have to match before the shape appears.
    for (const auto& [file, page, drawn] : std::vector<std::tuple<std::string, int, bool>>{{"f2", 2, false}, {"f1", 3, false}, {"f1", 2, true}}) {
        tender()->showPdfShapes({.fileUid = file, .pageNum = page, .shapes = {shape}});
        drain();
        EXPECT_EQ(!strokesIn(paint(2), primary).empty(), drawn) << file << " page " << page;
    }
}

TEST_F(DocumentViewerOverlaysTest, OverlayBuilderModes) {
    pages[1] = {.uid = "p1", .marks = {serverMark("0x1")}};
    openAt(0);
    ASSERT_TRUE(ready());
    ASSERT_TRUE(pumpUntil([&] { return viewer->pageOverlays().count(1) > 0; }));
    // Drains first, so that a pending rebuild is finished, and fetches the child afresh each time
    // because a change of mode puts another widget in its place. A page without an overlay gives a
    // name no widget has.
    const auto childName = [&](int page) {
        drain();
        Gtk::Widget* child = viewer->pageOverlayChild(page);
        return child ? std::string(child->get_name()) : std::string("<none>");
    };
    // Viewing: the direct-select overlay of the shown page.
    ASSERT_TRUE(pumpUntil([&] { return childName(1) == "direct_select_overlay_1"; })) << childName(1);

    // Measure mode: the editor's page gets the edit overlay, sized as the page in points.
    viewer->pdfController().zoomTo(0.5);
    viewer->toggleMeasureMode();
    ASSERT_TRUE(pumpUntil([&] { return editor().pageNumber() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return childName(1) == "pdf_measurement_edit_overlay_1"; })) << childName(1);
    // Page sizes are kept in millimetres and the editor works in points, 72 to the inch of 25.4
    // mm. A width of 210 mm becomes about 595.3 points.
    EXPECT_NEAR(editor().pageSize.width, viewer->pageSizesMM().at(1).width * 72 / 25.4, 1e-6);
    // Another page laid out is a tap that moves measuring there.
    ASSERT_TRUE(pumpUntil([&] { return childName(2) == "page_tap_region_2"; })) << childName(2);

    // Chosen before the move, to show that the tool is carried over to the next page.
    editor().setTool(PdfMeasureTool::rectangle);
    pagesAsked.clear();
    // Does not switch the editor by itself. It shows the toast, asks for index 3 and keeps the
    // tool together with page 4 until that page is shown.
    viewer->measureOnPage(4);
    drain();
    EXPECT_TRUE(toasted("Measuring page 4 now — click again to measure there."));
    EXPECT_EQ(pagesAsked, std::vector<int>{3});
    ASSERT_TRUE(viewer->pendingTool());
    EXPECT_EQ(viewer->pendingTool()->first, 4);
    // Plays the part of the parent that answers the page request. Once the editor has opened page
    // 4 it takes over the waiting tool, and nothing is left pending.
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 3, .onPageChanged = [](int) {}});
    ASSERT_TRUE(pumpUntil([&] { return editor().pageNumber() == 4; }));
    EXPECT_EQ(editor().tool(), PdfMeasureTool::rectangle);
    EXPECT_FALSE(viewer->pendingTool());
}

TEST_F(DocumentViewerOverlaysTest, FindSimilarTapsReachTheSymbolPick) {
    openAt(0);
    ASSERT_TRUE(ready());
    vondi::AnnotationOverlayData data;
    data.pageUid = "p1";
    auto symbol = serverMark("0xs");
    symbol->metadata = Json::object({{"visualSearchGroup", "g1"}});
    // The symbol is an index mark, and its id is also listed among the detector's ids.
    data.indexAnnotations = {symbol};
    data.symbolDetectorIds.insert("0xs");
    viewer->adoptPageOverlay(1, data);
    viewer->toggleVisualSearch();
    drain();
    Gtk::Widget* tap = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (tap = viewer->pageOverlayChild(1)) != nullptr; }));
    EXPECT_EQ(std::string(tap->get_name()), "page_tap_region_1");
    // The tap reaches the symbol pick with the page's drawn size and the position.
    ASSERT_TRUE(pumpUntil([&] { return tap->get_allocated_width() > 100; }));
    auto input = testing_support::InputDriver::of(*viewer);
    // Placed by fractions of the allocated size, so the click hits the same spot of the page at
    // any size. That is why the width is awaited first: a widget that has not been laid out
    // reports a size of 1.
    input.click(input.at(*tap, tap->get_allocated_width() * 0.15, tap->get_allocated_height() * 0.2));
    drain();
    EXPECT_EQ(state().highlightedAnnotationIds, (std::set<std::string>{"0xs"}));
}

TEST_F(DocumentViewerOverlaysTest, TheBottomChipsComeWithAnAssessmentOnly) {
    openAt(1);
    ASSERT_TRUE(ready());
    auto* chips = dynamic_cast<Gtk::Box*>(findByName(*viewer, "document_viewer_bottom_chips"));
    ASSERT_TRUE(chips);
    EXPECT_EQ(chips->get_children().size(), 2u);
    EXPECT_EQ(chips->get_halign(), Gtk::ALIGN_START);
    EXPECT_EQ(chips->get_valign(), Gtk::ALIGN_END);
    EXPECT_EQ(chips->get_margin_start(), 8);
    EXPECT_EQ(chips->get_margin_bottom(), 8);
    EXPECT_EQ(chips->get_spacing(), 8);
    // The box itself is still there without an assessment; just its children are missing. It has
    // to be looked up again, since the earlier pointer belonged to the viewer that was replaced.
    openAt(1, "");
    ASSERT_TRUE(ready());
    chips = dynamic_cast<Gtk::Box*>(findByName(*viewer, "document_viewer_bottom_chips"));
    ASSERT_TRUE(chips);
    EXPECT_TRUE(chips->get_children().empty());
}

TEST_F(DocumentViewerOverlaysTest, ScheduleReadsAreSharedKeptAndForgotten) {
    // Must be set before openAt, because opening the viewer already starts the first read.
    holdSchedule = true;
    openAt(1);
    ASSERT_TRUE(ready());
    drain();
    EXPECT_EQ(scheduleReads(), 1u);
    auto second = viewer->loadTakeoffSchedule();
    drain();
    EXPECT_EQ(scheduleReads(), 1u) << "a second load shares the running read";
    // A refresh while it runs asks again; only its answer is stored.
    holdSchedule = false;
    // The first request stays open for good, so the new mark can reach the viewer only through the
    // refresh.
    withMarks({scheduleMark("0xnew", 2)});
    auto refresh = viewer->loadTakeoffSchedule(true);
    ASSERT_TRUE(pumpUntil([&] { return refresh.isDone(); }));
    EXPECT_EQ(scheduleReads(), 2u);
    ASSERT_TRUE(viewer->takeoffSchedule());
    EXPECT_TRUE(viewer->takeoffSchedule()->markById("0xnew"));
    auto later = viewer->loadTakeoffSchedule();
    ASSERT_TRUE(pumpUntil([&] { return later.isDone(); }));
    EXPECT_EQ(scheduleReads(), 2u) << "a successful read is kept";

    // A file switch drops the schedule at once.
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f2"), .pageIndex = 0, .onPageChanged = [](int) {}});
    // Checked before draining: the old schedule has to go within setInputs, or marks of f1 could
    // be painted over f2 for a while.
    EXPECT_FALSE(viewer->takeoffSchedule());
    drain();

    // A failed read is logged and forgotten: the next load asks again.
    failSchedule = true;
    openAt(1);
    ASSERT_TRUE(ready());
    ASSERT_TRUE(pumpUntil([&] { return logged("DocumentViewer: could not read the take-off schedule: "); }));
    // Taken after the failed read was logged, so the one further request can come only from the
    // load below.
    const std::size_t before = scheduleReads();
    // The load finishes even though the read fails, so a caller waiting on it is not left hanging.
    auto again = viewer->loadTakeoffSchedule();
    ASSERT_TRUE(pumpUntil([&] { return again.isDone(); }));
    EXPECT_EQ(scheduleReads(), before + 1);

    // Without an assessment nothing is asked.
    const std::size_t all = backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size();
    openAt(1, "");
    ASSERT_TRUE(ready());
    drain();
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size(), all);
}

TEST_F(DocumentViewerOverlaysTest, ComparingAndOpeningScheduleMarks) {
    // Page 5 can be shown. The numbers 0 and 9 stand for marks that lead to no page, one before
    // the first and one beyond the last.
    withMarks({scheduleMark("0x5", 5, ring({{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}})), scheduleMark("0x0", 0),
               scheduleMark("0x9", 9)});
    openAt(1);
    ASSERT_TRUE(ready());
    ASSERT_TRUE(pumpUntil([&] { return viewer->takeoffSchedule() != nullptr; }));
    // A copy, so the mark does not depend on the schedule the viewer holds at the time.
    const TakeoffScheduleMark onFive = *viewer->takeoffSchedule()->markById("0x5");
    pagesAsked.clear();
    // One call does three things: it asks for the page, index 4 for page 5, highlights the mark
    // and stores it as the compared one.
    viewer->compareMarkWithDrawing(onFive);
    drain();
    EXPECT_EQ(pagesAsked, std::vector<int>{4});
    EXPECT_EQ(state().highlightedAnnotationIds, (std::set<std::string>{"0x5"}));
    EXPECT_EQ(container->read(takeoffOverlayVisibilityProvider({kId, "f1"})).comparedMarkId, "0x5");
    ASSERT_TRUE(viewer->comparedMark());
    viewer->compareMarkWithDrawing(onFive);
    drain();
    EXPECT_EQ(pagesAsked, std::vector<int>{4}) << "comparing again clears without moving";
    EXPECT_FALSE(viewer->comparedMark());
    for (const char* id : {"0x0", "0x9"}) {
        // The mark is still highlighted though there is no page to go to, and pagesAsked keeps its
        // single entry.
        viewer->compareMarkWithDrawing(*viewer->takeoffSchedule()->markById(id));
        drain();
        EXPECT_EQ(pagesAsked, std::vector<int>{4}) << id;
        EXPECT_EQ(state().highlightedAnnotationIds, (std::set<std::string>{id}));
    }
    // Tapping one schedule mark twice focuses it, then clears focus and highlight.
    viewer->openMarkFromSchedule(onFive, {"0x5"});
    drain();
    EXPECT_EQ(container->read(takeoffOverlayVisibilityProvider({kId, "f1"})).focusedOverlayIds.items(),
              (std::set<std::string>{"0x5"}));
    // The same set given again counts as switching off. The focus and the highlight must go
    // together, or the mark would stay lit without being focused.
    viewer->openMarkFromSchedule(onFive, {"0x5"});
    drain();
    EXPECT_TRUE(container->read(takeoffOverlayVisibilityProvider({kId, "f1"})).focusedOverlayIds.empty());
    EXPECT_TRUE(state().highlightedAnnotationIds.empty());
}

TEST(UsedAnnotationIds, WalkTheWholeTreeTrimmed) {
    // Item, measurement and anchor get ids of different forms, so a walk that picked up the wrong
    // id would show in the result.
    const auto item = [](const char* id, std::vector<std::string> marks) {
        Json anchors = Json::array();
        for (const std::string& mark : marks) anchors.push_back(Json::object({{"id", "an-" + mark}, {"annotationId", mark}}));
        return vondi::LineItem::fromJson(Json::object(
            {{"id", id},
             {"measurements", Json::array({Json::object({{"id", std::string("q-") + id}, {"value", 1}, {"sourceAnchors", anchors}})})}}));
    };
    auto parent = item("p", {"0x1"});
    // The child's first id loses its spaces and becomes 0x2. The second is blank after trimming
    // and is left out, not kept as an empty id.
    parent->childLineItems = {item("c", {" 0x2 ", "  "})};
    EXPECT_EQ(usedAnnotationIds({parent}), (std::set<std::string>{"0x1", "0x2"}));
}

}  // namespace
}  // namespace quillory::tender_testing
