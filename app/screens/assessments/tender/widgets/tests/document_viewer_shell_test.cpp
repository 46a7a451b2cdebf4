// The drawing viewer's shell in a signed-in run: its toolbar, the page bar,
// zoom, page and file changes from the host, the selection pushed to the line
// items, the layer new marks go into, and the requests it follows once.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/services/providers/current_drawing_layer_provider.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "engine/ui/pdf/pdf_view.h"
#include "testing/drawing_sheets.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>

namespace quillory::tender_testing {
namespace {

using namespace std::chrono_literals;

// Built on the first call and then shared by all tests in the process. The five sheets are what
// "of 5" and the page jumps below rely on.
const std::string& fivePages() {
    static const std::string bytes =
        testing_support::drawingSheetsPdf({.sheets = 5, .lineSegments = 20, .hatchedRegions = 1, .textRuns = 2});
    return bytes;
}

// The object's key is the id plus ".pdf", and the fake object store picks its answer by that key.
// "f-stalled" and "f-broken" are therefore special ids. The size is a fixed 100, whatever is
// served.
std::shared_ptr<vondi::AssessmentFile> drawingFile(const std::string& id) {
    vondi::S3Object object(id + "-object", "bucket", id + ".pdf");
    object.size = 100;
    return std::make_shared<vondi::AssessmentFile>(id, id + ".pdf", object);
}

// A small triangle in page fractions; these tests care about the id, not the shape.
vondi::AnnotationPtr mark(const std::string& id) {
    return std::make_shared<vondi::FreeformAnnotation>(id, vondi::AnnotationPaint{},
                                                       std::vector<vondi::MarkPoint>{{0.1, 0.1}, {0.2, 0.2}, {0.1, 0.3}},
                                                       vondi::AnnotationType::freeform);
}

// The source anchor is what ties the item to a mark. Selecting the mark with `markId` finds the
// item through `annotationId`, as the highlighting test shows.
vondi::LineItemPtr itemTaking(const std::string& id, const std::string& markId) {
    auto item = std::make_shared<vondi::LineItem>(id);
    vondi::AssessmentMeasurement measurement("q-" + id, "Area", 1, "m2");
    vondi::SourceAnchor anchor;
    anchor.id = "anchor-" + markId;
    anchor.annotationId = markId;
    measurement.sourceAnchors.push_back(std::move(anchor));
    item->measurements.push_back(std::move(measurement));
    return item;
}

// One toolbar part as a test sees it. Comparing whole vectors of these checks presence, order and
// tooltip at once.
struct Action {
    std::string name;
    std::string tooltip;
    bool operator==(const Action&) const = default;
};

// Lets GoogleTest print readable names when two toolbars differ.
std::ostream& operator<<(std::ostream& out, const Action& a) { return out << a.name << " \"" << a.tooltip << "\""; }

// Hosts one viewer in a real window over two fake servers and reads it back through its widgets.
// The helpers drain pending work before they look, so a test can change inputs and check the
// result directly. `open` must come before the helpers that use `viewer`.
class DocumentViewerShellTest : public TenderTest {
protected:
    // Separate from `backend`, so fetching the file's bytes does not show up in the counts of API
    // requests.
    testing_support::FakeBackend objectStore;
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window through `Gtk::manage`. The pointer is null whenever no window is open,
    // and `close` has to reset it together with the window.
    DocumentViewer* viewer = nullptr;
    // Zero-based indices reported through `onPageChanged`. They are just recorded: the viewer
    // stays on its page until a test passes new inputs, as with a host that has not answered yet.
    std::vector<int> pageRequests;

    void SetUp() override {
        TenderTest::SetUp();
        // Signed URLs and cached files are shared by the whole process, so both are emptied before
        // and after a test. Otherwise a file kept from one test could spare the next its download.
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        // Signs whatever key is asked for and points it at the object store, so f-bar.pdf is
        // fetched from /blob/f-bar.pdf there.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", objectStore.baseUrl() + "/blob/" + key + "?X-Amz-Signature=s"},
                                         {"expiresIn", 3600}});
        });
        // One key gets no answer, for a document that keeps loading; one gets 4096 bytes that are
        // not a PDF, for a document that fails. The other keys serve the five sheets.
        objectStore.on("GET", "/blob/:key",
                       [](const LoggedRequest& request) {
                           if (request.params.at("key") == "f-stalled.pdf") return Reply::never();
                           if (request.params.at("key") == "f-broken.pdf") {
                               return testing_support::rangeReply(request, std::string(4096, 'x'));
                           }
                           return testing_support::rangeReply(request, fivePages());
                       });
    }
    void TearDown() override {
        // The viewer goes first, while the caches and the base fixture's container it uses still
        // exist.
        close();
        vondi::FileCacheService::resetForTesting();
        vondi::signedUrlCache().clear();
        TenderTest::TearDown();
    }

    DocumentViewerInputs inputs(std::string assessmentId, std::shared_ptr<const vondi::AssessmentFile> file,
                                int pageIndex = 0) {
        return {.assessmentId = std::move(assessmentId),
                .file = std::move(file),
                .pageIndex = pageIndex,
                .onPageChanged = [this](int page) { pageRequests.push_back(page); }};
    }
    // Replaces the viewer of an earlier call, so it can be used in a loop. Without a mounted `ref`
    // the viewer runs on the fixture's own container; one test passes the ref of another
    // container. It returns after draining but does not wait for the document; `ready` does that.
    DocumentViewer& open(DocumentViewerInputs given, engine::Ref ref = {}) {
        close();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 700);
        viewer = Gtk::manage(new DocumentViewer(ref.mounted() ? ref : screenRef(), std::move(given)));
        window->add(*viewer);
        window->show_all();
        drain();
        return *viewer;
    }
    void close() {
        // Destroys the managed viewer too, so the pointer below is cleared before pumping runs
        // what the teardown left queued.
        window.reset();
        viewer = nullptr;
        testing_support::pumpUntilIdle();
    }
    // Waits for both the page count and the controller, because zooming and jumping need a
    // document that is laid out.
    bool ready() {
        return testing_support::pumpUntil([&] { return viewer->pageCount() > 0 && viewer->pdfController().ready(); });
    }

    // Returns the visible parts in bar order, which is why tests can index into it. The result is
    // empty without a toolbar or without its actions.
    std::vector<Action> actions() {
        drain();
        auto* bar = testing_support::findByType<FileViewerToolbar>(*viewer);
        std::vector<Action> out;
        if (!bar || !bar->fields().actions) return out;
        // What the bar shows: parts that do not apply are kept hidden.
        for (Gtk::Widget* widget : *bar->fields().actions) {
            if (widget->get_visible()) out.push_back({widget->get_name(), widget->get_tooltip_text()});
        }
        return out;
    }
    // A hidden label counts as missing, and so does one inside a hidden parent, since `is_visible`
    // looks at the ancestors as well.
    std::string text(const char* name) {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*viewer, name));
        return label && label->is_visible() ? std::string(label->get_text()) : "<none>";
    }
    // False for a missing widget too, so an EXPECT_FALSE on this does not prove that the button
    // exists.
    bool enabled(const char* name) {
        drain();
        Gtk::Widget* widget = testing_support::findByName(*viewer, name);
        return widget && widget->is_sensitive();
    }
    // Drains before the lookup, so that the button found is the current one, and again after the
    // tap, so that its effects are in place. A missing button fails the test but returns only from
    // here.
    void press(const char* name) {
        drain();
        auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(*viewer, name));
        ASSERT_TRUE(button) << name;
        testing_support::tap(*button);
        drain();
    }
    // The pattern has a slash on both sides, so it matches the /page/ routes of single records and
    // not the /pages/ ones.
    std::size_t pageRecordRequests() const {
        std::size_t n = 0;
        for (const auto& request : backend.requests()) n += request.path.find("/page/") != std::string::npos;
        return n;
    }
};

// The index and measure parts keep their widget name in both states and change the tooltip, which
// says what a tap would do next. That is how the tests tell the states apart.
const Action kLabelDetail{"document_viewer_label_detail", "Labels: all figures — tap for totals only"};
const Action kIndexOff{"document_viewer_index_marks", "Show all measurements"};
const Action kIndexOn{"document_viewer_index_marks", "Show only used measurements"};
const Action kScale{"document_viewer_scale", "Drawing scale of this page"};
const Action kMarks{"document_viewer_marks", "Measurements"};
const Action kSimilar{"document_viewer_find_similar", "Find similar symbols — tap one instance to highlight all"};
const Action kMeasure{"document_viewer_measure", "Measure"};
const Action kExitMeasure{"document_viewer_measure", "Exit measure mode"};
const Action kUpdate{"takeoff_update_button", "Update take-off"};
// The tail of each expected toolbar. The zoom level has no tooltip.
const std::vector<Action> kZoom{{"document_viewer_zoom_out", "Zoom out"},
                                {"document_viewer_zoom_level", ""},
                                {"document_viewer_zoom_in", "Zoom in"},
                                {"document_viewer_fit", "Fit"}};

// Takes `head` by value, so the joined list is a new one and the shared constants stay as they
// are.
std::vector<Action> then(std::vector<Action> head, const std::vector<Action>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Shows which state brings in which part: an assessment brings measuring and the take-off update,
// cached marks the marks button, a denominator together with a paper format the scale, and
// detector marks the search for similar symbols.
TEST_F(DocumentViewerShellTest, ToolbarTable) {
    vondi::AnnotationOverlayData scaled;
    scaled.pageUid = "p1";
    scaled.scaleDenominator = 100;
    scaled.paperFormat = "A1";
    scaled.annotations = {mark("0x1")};
    // Keeps the denominator of 100 and loses just the paper format, which is enough to hide the
    // scale.
    vondi::AnnotationOverlayData unscaled = scaled;
    unscaled.paperFormat.reset();
    vondi::AnnotationOverlayData detected = unscaled;
    // The id has to be that of a mark on the page, here the one copied from `scaled`.
    detected.symbolDetectorIds.insert("0x1");
    struct Case {
        const char* what;
        std::string assessmentId;
        // The inner none is passed on to `adoptPageOverlay` as a page known to have no record; the
        // outer none skips that call.
        std::optional<std::optional<vondi::AnnotationOverlayData>> overlay;  // outer none: nothing cached
        bool measure;
        std::vector<Action> expected;
    };
    // In the last row the scale and the index toggle are gone although the page has a usable
    // scale: measure mode takes both out and turns the measure button into the exit button.
    const std::vector<Case> cases{
        {"no assessment", "", std::nullopt, false, then({kLabelDetail, kIndexOff}, kZoom)},
        {"no assessment, a page without record", "", std::optional<vondi::AnnotationOverlayData>(), false,
         then({kLabelDetail, kIndexOff}, kZoom)},
        {"an assessment", kId, std::nullopt, false, then({kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom)},
        {"cached marks with a usable scale", kId, scaled, false,
         then({kScale, kMarks, kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom)},
        {"cached marks without a paper format", kId, unscaled, false,
         then({kMarks, kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom)},
        {"symbol-detector marks", kId, detected, false,
         then({kMarks, kLabelDetail, kIndexOff, kSimilar, kMeasure, kUpdate}, kZoom)},
        {"measure mode", kId, scaled, true, then({kMarks, kLabelDetail, kExitMeasure, kUpdate}, kZoom)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(inputs(c.assessmentId, drawingFile("f-bar")));
        if (c.overlay) viewer->adoptPageOverlay(1, *c.overlay);
        if (c.measure) press("document_viewer_measure");
        EXPECT_EQ(actions(), c.expected);
        EXPECT_EQ(viewer->measuring(), c.measure);
    }
    // The scale reads as the sheet gives it; the index toggle flips its tooltip.
    open(inputs(kId, drawingFile("f-bar")));
    viewer->adoptPageOverlay(1, scaled);
    EXPECT_EQ(text("document_viewer_scale_text"), "1:100 · A1");
    press("document_viewer_index_marks");
    // The index follows from the row with a usable scale: scale, marks, label detail, index
    // toggle. Label detail is thus entry 2 below.
    EXPECT_EQ(actions()[3], kIndexOn);
    // Label detail cycles the drawing's overlay visibility.
    press("document_viewer_label_detail");
    EXPECT_EQ(actions()[2].tooltip, "Labels: totals only — tap to hide");

    // A viewer without an assessment never asks for its pages' records.
    const std::size_t before = pageRecordRequests();
    // The count is compared with the one taken just before, because the viewers above had an
    // assessment and may have asked.
    open(inputs("", drawingFile("f-none")));
    ASSERT_TRUE(ready());
    drainRequests();
    EXPECT_EQ(pageRecordRequests(), before);
}

// Overlays are kept by page, so turning back shows the first page's scale at once, while a page
// whose marks have not arrived shows none. At no point may the scale of the page before remain on
// the bar.
TEST_F(DocumentViewerShellTest, APageTurnKeepsTheBarAndShowsEachPagesOwnScaleOnceItsMarksArrive) {
    open(inputs(kId, drawingFile("f-turn"), 0));
    auto overlay = [](const char* uid, int scale, const char* paper) {
        vondi::AnnotationOverlayData data;
        data.pageUid = uid;
        data.scaleDenominator = scale;
        data.paperFormat = paper;
        data.annotations = {mark(std::string("0x") + uid)};
        return data;
    };
    viewer->adoptPageOverlay(1, overlay("p1", 100, "A1"));
    // The address is kept to prove that a page turn changes the bar in place and does not build a
    // new one.
    auto* bar = testing_support::findByType<FileViewerToolbar>(*viewer);
    ASSERT_TRUE(bar);
    const auto withMarks = then({kScale, kMarks, kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom);
    const auto withoutMarks = then({kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom);
    struct Step {
        const char* what;
        int page;                                       // the host's page index
        std::optional<vondi::AnnotationOverlayData> arrives;  // the turned-to page's marks, once asked for
        std::vector<Action> expected;
        std::string scale;
    };
    // The steps build on each other: returning to page 1 works because its overlay was adopted
    // before the loop, and page 3 is first seen empty and then with a denominator but no paper.
    const std::vector<Step> steps{
        {"page 1 with its marks", 0, std::nullopt, withMarks, "1:100 · A1"},
        {"page 2 before its marks", 1, std::nullopt, withoutMarks, "<none>"},
        {"page 2's marks arrive", 1, overlay("p2", 50, "A3"), withMarks, "1:50 · A3"},
        {"back to page 1", 0, std::nullopt, withMarks, "1:100 · A1"},
        {"page 3 before its marks", 2, std::nullopt, withoutMarks, "<none>"},
        {"page 3 without a paper format", 2,
         [&] {
             auto data = overlay("p3", 20, "A4");
             data.paperFormat.reset();
             return data;
         }(),
         then({kMarks, kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom), "<none>"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        viewer->setInputs(inputs(kId, drawingFile("f-turn"), step.page));
        // The host counts from 0 and overlays are filed by page number, so index 1 takes the marks
        // of page 2.
        if (step.arrives) viewer->adoptPageOverlay(step.page + 1, *step.arrives);
        EXPECT_EQ(actions(), step.expected);
        EXPECT_EQ(text("document_viewer_scale_text"), step.scale);
        // The same bar throughout: its parts change in place.
        EXPECT_EQ(testing_support::findByType<FileViewerToolbar>(*viewer), bar);
    }
    // A host showing its whole subtree again shows no part that does not apply.
    viewer->setInputs(inputs(kId, drawingFile("f-turn"), 1));
    window->show_all();
    EXPECT_EQ(actions(), withMarks);
    // Index 3 is page 4, for which no overlay was adopted, so the scale and marks parts have to
    // stay hidden even after `show_all`.
    viewer->setInputs(inputs(kId, drawingFile("f-turn"), 3));
    window->show_all();
    EXPECT_EQ(actions(), withoutMarks);
    // Another file gets a bar of its own.
    viewer->setInputs(inputs(kId, drawingFile("f-other"), 0));
    drain();
    EXPECT_NE(testing_support::findByType<FileViewerToolbar>(*viewer), bar);
}

// Label visibility is scoped by assessment and file, and overlays belong to the file shown. Both
// must switch with the file, or a tap would change the labels of the drawing just left.
TEST_F(DocumentViewerShellTest, AnotherFileBringsItsOwnOverlayScopeAndNoneOfTheOldMarks) {
    open(inputs(kId, drawingFile("f-first")));
    vondi::AnnotationOverlayData saved;
    saved.pageUid = "p1";
    saved.scaleDenominator = 50;
    saved.paperFormat = "A3";
    saved.annotations = {mark("0x1")};
    viewer->adoptPageOverlay(1, saved);
    // Even a file with nothing to load drops the marks of the one before.
    viewer->setInputs(inputs(kId, std::make_shared<vondi::AssessmentFile>("f-second", std::string("second.pdf"))));
    // Neither the scale nor the marks button is left from f-first, so label detail is now entry 0.
    EXPECT_EQ(actions(), then({kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom));
    press("document_viewer_label_detail");
    EXPECT_EQ(actions()[0], (Action{"document_viewer_label_detail", "Labels: totals only — tap to hide"}));
    // The tap moved f-second's scope one step; f-first keeps its full labels.
    EXPECT_EQ(container->read(takeoffOverlayVisibilityProvider({kId, "f-first"})).labelDetail,
              vondi::MeasurementLabelDetail::full);
    // A change made elsewhere to the shown file's scope reaches the toolbar too.
    container->read(takeoffOverlayVisibilityProvider({kId, "f-second"}).notifier())->cycleLabelDetail();
    // The second step of the cycle for this scope: all figures, then totals only, then hidden.
    EXPECT_EQ(actions()[0].tooltip, "Labels hidden — tap to show all figures");
}

TEST_F(DocumentViewerShellTest, PageBarFollowsTheIndexAndTheCount) {
    // While the document loads, and when it fails, there is no page to count: no "Page 1 of 0".
    for (const char* file : {"f-stalled", "f-broken"}) {
        SCOPED_TRACE(file);
        open(inputs(kId, drawingFile(file), 0));
        // The failure may surface as the viewer's own error or as the PDF view's error widget, and
        // either ends the wait. The stalled file needs no wait, as its reply does not come.
        if (std::string(file) == "f-broken") {
            ASSERT_TRUE(testing_support::pumpUntil([&] {
                return viewer->loadError().has_value() || testing_support::findByName(*viewer, "pdf_render_error");
            }));
        }
        EXPECT_EQ(text("document_viewer_page_label"), "<none>");
        EXPECT_FALSE(enabled("document_viewer_next_page"));
        EXPECT_FALSE(enabled("document_viewer_previous_page"));
    }
    open(inputs(kId, drawingFile("f-pages"), 0));
    ASSERT_TRUE(ready());
    // The first, a middle and the last index: at each end the button that would leave the document
    // is disabled.
    struct Case {
        int index;
        const char* text;
        bool previous, next;
    } cases[] = {{0, "Page 1 of 5", false, true}, {1, "Page 2 of 5", true, true}, {4, "Page 5 of 5", true, false}};
    for (const auto& c : cases) {
        viewer->setInputs(inputs(kId, drawingFile("f-pages"), c.index));
        EXPECT_EQ(text("document_viewer_page_label"), c.text);
        EXPECT_EQ(enabled("document_viewer_previous_page"), c.previous) << c.text;
        EXPECT_EQ(enabled("document_viewer_next_page"), c.next) << c.text;
    }
    // Both presses start from index 1, because the recording host does not move the page. That
    // gives 2 and then 0; a viewer that moved by itself would report 1 second.
    viewer->setInputs(inputs(kId, drawingFile("f-pages"), 1));
    pageRequests.clear();
    press("document_viewer_next_page");
    press("document_viewer_previous_page");
    EXPECT_EQ(pageRequests, (std::vector<int>{2, 0}));
}

// Covers the limits of the zoom buttons, 0.5 and 4.0, and the threshold below which a zoom change
// does not rebuild the viewer.
TEST_F(DocumentViewerShellTest, ZoomStepsClampAndReadAsWholePercent) {
    open(inputs(kId, drawingFile("f-zoom")));
    ASSERT_TRUE(ready());
    auto zoomTo = [&](double zoom) {
        viewer->pdfController().zoomTo(zoom);
        drain();
    };
    // Close enough to the limit that one step would pass it, so the result has to be exactly 4.0.
    // The 0.6 below does the same at the lower end.
    zoomTo(3.9);
    press("document_viewer_zoom_in");
    EXPECT_NEAR(viewer->zoom(), 4.0, 1e-9);
    zoomTo(0.6);
    press("document_viewer_zoom_out");
    EXPECT_NEAR(viewer->zoom(), 0.5, 1e-9);
    // 125.7 percent is cut to 125 and not rounded to 126.
    zoomTo(1.257);
    EXPECT_EQ(text("document_viewer_zoom_level"), "125%");
    press("document_viewer_fit");
    EXPECT_NEAR(viewer->zoom(), 1.0, 1e-9);
    EXPECT_EQ(text("document_viewer_zoom_level"), "100%");

    // Only a change above 0.01 rebuilds.
    const int before = viewer->rebuilds();
    // The zoom is 1.0 after the fit, so this differs by 0.005 and changes nothing. The 1.025 below
    // is at least 0.02 away from either earlier value and gives exactly one rebuild.
    zoomTo(1.005);
    EXPECT_EQ(viewer->rebuilds(), before);
    zoomTo(1.025);
    EXPECT_EQ(viewer->rebuilds(), before + 1);
}

// A page change from the host starts a jump in the PDF view. Reports from the view are muted for
// 500 ms, because passing them on would send the host pages it did not ask for.
TEST_F(DocumentViewerShellTest, HostPageChangeInMeasureModeOpensANewSessionAndMutesPageReports) {
    open(inputs(kId, drawingFile("f-measure"), 0));
    ASSERT_TRUE(ready());
    press("document_viewer_measure");
    ASSERT_TRUE(pumpUntil([&] { return viewer->editor().pageNumber() == 1; }));
    EXPECT_EQ(viewer->sessionFileId(), std::optional<std::string>("f-measure"));

    pageRequests.clear();
    // Index 2 from the host becomes a session on page number 3.
    viewer->setInputs(inputs(kId, drawingFile("f-measure"), 2));
    EXPECT_TRUE(viewer->jumpingToPage());
    ASSERT_TRUE(pumpUntil([&] { return viewer->editor().pageNumber() == 3; }));
    // The view's own reports during the jump do not reach the host.
    viewer->pdfController().jumpToPage(5);
    drain();
    EXPECT_TRUE(pageRequests.empty());
    // The fake clock stops one millisecond short of the 500 ms, which pins the limit from both
    // sides without real waiting.
    clock->advance(499ms);
    drain();
    EXPECT_TRUE(viewer->jumpingToPage());
    clock->advance(1ms);
    drain();
    EXPECT_FALSE(viewer->jumpingToPage());
    viewer->pdfController().jumpToPage(4);
    ASSERT_TRUE(pumpUntil([&] { return !pageRequests.empty(); }));
    // Once the mute has ended, a jump to page 4 reaches the host as index 3.
    EXPECT_EQ(pageRequests.back(), 3);
}

// A filing set as pending waits for the next file, is armed there and is then used up. Arming also
// opens measure mode, so the new file ends up measuring although the change of file closed the old
// session.
TEST_F(DocumentViewerShellTest, ANewFileEndsMeasureModeAndArmsThePendingFilingOnce) {
    open(inputs(kId, drawingFile("f-old")));
    ASSERT_TRUE(ready());
    press("document_viewer_measure");
    ASSERT_TRUE(pumpUntil([&] { return viewer->editor().pageNumber() == 1; }));
    // Has to be set before the new inputs, since the change of file is what picks it up.
    viewer->setPendingArmedFiling(ArmedFiling{MarkFiling{}, "Walls"});
    viewer->setInputs(inputs(kId, drawingFile("f-new")));
    // The old session ends; arming opens measuring anew on the new file.
    ASSERT_TRUE(pumpUntil([&] { return viewer->measuring() && viewer->sessionFileId() == "f-new"; }));
    ASSERT_TRUE(viewer->armedFiling());
    EXPECT_EQ(viewer->armedFiling()->targetName, "Walls");
    EXPECT_FALSE(viewer->pendingArmedFiling());
    // A further file arms nothing new.
    viewer->setPendingArmedFiling(std::nullopt);
    // With nothing pending, the change of file just ends measuring.
    viewer->setInputs(inputs(kId, drawingFile("f-third")));
    ASSERT_TRUE(pumpUntil([&] { return !viewer->measuring(); }));
    // Lets queued work run before the second look, so that a measure mode reopening late would be
    // caught.
    drain();
    EXPECT_FALSE(viewer->measuring());
    // The filing armed earlier outlives the measuring session; by itself it does not start a new
    // one.
    ASSERT_TRUE(viewer->armedFiling());
    EXPECT_EQ(actions(), then({kLabelDetail, kIndexOff, kMeasure, kUpdate}, kZoom));
}

// The highlight is sent when the selected mark changes, not on each notification from the editor.
// Otherwise the viewer would keep overwriting a highlight set elsewhere.
TEST_F(DocumentViewerShellTest, TheSelectedMarkHighlightsItsLineItemsOnce) {
    open(inputs(kId, drawingFile("f-select")));
    auto tender = container->read(tenderAssessmentControllerProvider(kId).notifier());
    drain();
    TenderAssessmentState seeded = container->read(tenderAssessmentControllerProvider(kId));
    // The anchors link li-1 to 0xm and li-2 to a mark that is not in the session.
    seeded.lineItems = {itemTaking("li-1", "0xm"), itemTaking("li-2", "0xother")};
    tender->setState(seeded);
    auto& editor = viewer->editor();
    editor.startSession({mark("0xm"), mark("0xn")}, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt);
    // Reads the state anew on each call; a copy taken once would go stale.
    auto highlighted = [&] { return container->read(tenderAssessmentControllerProvider(kId)).highlightedLineItemIds; };

    editor.select(0);
    EXPECT_EQ(highlighted(), (std::set<std::string>{"li-1"}));
    // Something else highlights meanwhile; the same mark selected again sends nothing.
    tender->highlightLineItems({"li-2"});
    // A repeated send would put li-1 back, so li-2 still being there shows that nothing was sent.
    editor.select(0);
    EXPECT_EQ(highlighted(), (std::set<std::string>{"li-2"}));
    // Losing the selection does count as a change and clears the highlight, li-2 included.
    editor.select(std::nullopt);
    EXPECT_TRUE(highlighted().empty());
}

// The target is the layer a new mark goes into: the chosen one, or without a choice the first
// named layer. Its colour comes from the measurements already on that layer.
TEST_F(DocumentViewerShellTest, DrawingLayerTargetTable) {
    backend.on("GET", "/go-api/assessments/:id/objects/measurements", [](const LoggedRequest&) {
        Json objects = Json::array();
        // A null colour leaves the field out of the reply altogether. The first object has a null
        // layer and so lands in the "Unlayered" group.
        auto add = [&](const char* id, Json layer, const char* colour) {
            Json m = Json::object({{"id", id}, {"label", id}, {"value", 1}, {"unit", "m"}, {"layer", layer}});
            if (colour) m["colour"] = colour;
            objects.push_back(std::move(m));
        };
        add("m1", Json(), nullptr);
        add("m2", "Roof", "#00ff00");
        add("m3", "Walls", "#ff0000");
        return Reply::json(200, Json::object({{"objects", std::move(objects)}}));
    });
    open(inputs("", drawingFile("f-layer")));
    // Without an assessment there are no layers to look up, and the target is the empty default.
    EXPECT_EQ(viewer->drawingLayerTarget(), DrawingLayerTarget{});

    open(inputs(kId, drawingFile("f-layer")));
    // Three groups: the unlayered one, Roof and Walls. The choices below need them loaded, since a
    // colour is taken from them.
    ASSERT_TRUE(pumpUntil([&] { return viewer->drawingLayers().size() == 3; }));
    auto layers = container->read(currentDrawingLayerProvider(kId).notifier());
    struct Case {
        // None stands for a user who has not chosen yet, which is different from having chosen a
        // layer. In the rows below, "#00ff00" becomes 0xFF00FF00, the same colour with full
        // opacity in the top byte. A name without measurements is kept as it is but has no colour.
        std::optional<std::string> chosen;
        DrawingLayerTarget target;
    } cases[] = {
        {std::nullopt, {"Roof", 0xFF00FF00}},  // the first layer not "Unlayered"
        {"", {}},
        {"Walls", {"Walls", 0xFFFF0000}},
        {"Elsewhere", {"Elsewhere", std::nullopt}},
    };
    for (const Case& c : cases) {
        // `choose` takes a name, so going back to "no choice" needs the state set directly.
        if (c.chosen) layers->choose(*c.chosen);
        else layers->setState(std::nullopt);
        EXPECT_EQ(viewer->drawingLayerTarget(), c.target) << c.chosen.value_or("<none>");
    }
}

// The layers are grouped once per list of measurements: each new list is grouped anew.
TEST_F(DocumentViewerShellTest, TheLayersFollowEachNewListOfMeasurements) {
    // The handler holds this by reference and reads it at each request, so changing the list later
    // changes the next reply.
    std::vector<std::string> layerNames = {"Roof"};
    backend.on("GET", "/go-api/assessments/:id/objects/measurements", [&](const LoggedRequest&) {
        Json objects = Json::array();
        for (const std::string& name : layerNames) {
            objects.push_back(Json::object({{"id", "m-" + name}, {"label", name}, {"value", 1}, {"unit", "m"}, {"layer", name}}));
        }
        return Reply::json(200, Json::object({{"objects", std::move(objects)}}));
    });
    open(inputs(kId, drawingFile("f-layer")));
    ASSERT_TRUE(pumpUntil([&] { return viewer->drawingLayers().size() == 1; }));
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& layer : viewer->drawingLayers()) shown.push_back(layer.name);
        return shown;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"Roof"});
    layerNames = {"Roof", "Floor"};
    // The raised version is what makes the viewer fetch the measurements again; the changed list
    // alone would go unnoticed.
    container->read(measurementVersionProvider.notifier())->increment();
    ASSERT_TRUE(pumpUntil([&] { return viewer->drawingLayers().size() == 2; }));
    // The reply names Roof first, yet the layers come out sorted by name.
    EXPECT_EQ(names(), (std::vector<std::string>{"Floor", "Roof"}));
}

// A refused lookup is logged and leaves the page id empty, so the next refresh tries again. Once
// an id is there, a refresh asks nothing.
TEST_F(DocumentViewerShellTest, APageIdRefreshFailureIsLoggedAndShowsNothing) {
    int answers = 0;
    backend.on("GET", "/go-api/assessment/:a/file/:f/page/:n", [&](const LoggedRequest&) {
        // The first counted request is refused and later ones succeed. The counter is also the
        // proof at the end that the third refresh sent no request.
        return ++answers == 1 ? Reply::json(400, Json::object({{"message", "page lookup refused"}}))
                              : Reply::json(200, Json::object({{"page", Json::object({{"uid", "pp-1"}})}}));
    });
    open(inputs(kId, drawingFile("f-pageid")));
    // The saved-marks loads of the open asked the same route; only what follows counts.
    drainRequests();
    answers = 0;
    // Opens a session on page 1 without a page id, the state in which a refresh has something to
    // do.
    viewer->editor().startSession({}, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt);
    settle(viewer->refreshEditorPageId(1));
    EXPECT_TRUE(loggedStartingWith("Failed to refresh PDFPage id after scale change: "));
    EXPECT_FALSE(viewer->editor().pdfPageId());
    settle(viewer->refreshEditorPageId(1));
    EXPECT_EQ(viewer->editor().pdfPageId(), std::optional<std::string>("pp-1"));
    // With an id already there nothing is asked.
    settle(viewer->refreshEditorPageId(1));
    // One refused and one answered; the third call added none.
    EXPECT_EQ(answers, 2);
}

// Request numbers start again with each new controller or container. A viewer that remembered just
// the last number would take a new request for one already followed, so number and issuer have to
// be compared together.
TEST_F(DocumentViewerShellTest, RequestTokensCountPerIssuer) {
    vondi::MeasurementRef onDrawing("");
    onDrawing.fileId = "f-nav";
    onDrawing.pageNumber = 1;
    // The controller of a viewer just opened knows the drawing among its files.
    auto jump = [&](const std::set<std::string>& marks) {
        auto tender = container->read(tenderAssessmentControllerProvider(kId).notifier());
        TenderAssessmentState known = container->read(tenderAssessmentControllerProvider(kId));
        // A new controller starts without files and the jump needs f-nav among them; a controller
        // that already has files is left as it is.
        if (known.files.empty()) {
            known.files = {drawingFile("f-nav")};
            tender->setState(known);
        }
        // Needs at least one mark, because the first of the set becomes the one jumped to.
        onDrawing.annotationId = *marks.begin();
        tender->jumpToMeasurement(onDrawing, marks);
        drain();
        ASSERT_TRUE(container->read(tenderAssessmentControllerProvider(kId)).navigationRequest);
    };
    // A first controller's first request.
    open(inputs(kId, drawingFile("f-nav")));
    jump({"0xa"});
    EXPECT_EQ(viewer->linkedIds(), (std::set<std::string>{"0xa"}));
    const auto firstToken = container->read(tenderAssessmentControllerProvider(kId)).navigationRequest->sequence;

    // The assessment left and reopened: a new controller numbers from 1 again.
    close();
    // The viewer was what kept this controller alive, so closing it must dispose of it. If it
    // lived on, the next jump would get number 2 and the test would prove nothing.
    ASSERT_FALSE(container->exists(tenderAssessmentControllerProvider(kId)));
    open(inputs(kId, drawingFile("f-nav")));
    jump({"0xb"});
    // The same number as before, yet the line below shows that the new marks are linked.
    EXPECT_EQ(container->read(tenderAssessmentControllerProvider(kId)).navigationRequest->sequence, firstToken);
    EXPECT_EQ(viewer->linkedIds(), (std::set<std::string>{"0xb"}));

    // Another viewer of the same controller does not follow the same request again.
    auto* second = Gtk::manage(new DocumentViewer(screenRef(), inputs(kId, drawingFile("f-nav"))));
    // The first viewer stays open in its own window, so both share one controller and its request
    // is still there for the second to see.
    auto secondWindow = std::make_unique<Gtk::Window>();
    secondWindow->add(*second);
    secondWindow->show_all();
    ASSERT_TRUE(pumpUntil([&] { return second->rebuilds() > 0; }));
    bool framed = false;
    // Waits until a frame has passed, so a viewer that did follow the old request would have shown
    // it by now.
    auto frame = second->scopes().afterFrame([&] { framed = true; });
    ASSERT_TRUE(pumpUntil([&] { return framed; }));
    drain();
    EXPECT_TRUE(second->linkedIds().empty());
    secondWindow.reset();

    // After a change of user the controller is new as well.
    close();
    switchToBob();
    open(inputs(kId, drawingFile("f-nav")));
    jump({"0xc"});
    EXPECT_EQ(viewer->linkedIds(), (std::set<std::string>{"0xc"}));

    // Draw presets: the same number from a replaced container is a new request.
    const ArmedFiling filing{MarkFiling{}, "Walls"};
    // Requests for draw presets are numbered by their provider in the same way. This is the first
    // request of the fixture's container.
    container->read(drawPresetProvider(kId).notifier())->request("f-nav", filing);
    drain();
    ASSERT_TRUE(viewer->armedFiling());
    close();
    // A fresh container numbers from the start again. Its request is made before the viewer opens,
    // so the viewer has to pick up one that is already waiting.
    auto replaced = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope replacedScope(*replaced);
    replaced->read(drawPresetProvider(kId).notifier())->request("f-nav", ArmedFiling{MarkFiling{}, "Roof"});
    open(inputs(kId, drawingFile("f-nav")), replacedScope.ref());
    ASSERT_TRUE(pumpUntil([&] { return viewer->armedFiling().has_value(); }));
    EXPECT_EQ(viewer->armedFiling()->targetName, "Roof");
    // The viewer works on a ref of this container, so it has to be gone before the container is
    // disposed.
    close();
    replaced->dispose();
}

// A request can be made before its viewer is on screen. A viewer showing another file must neither
// follow it nor use it up, or the right one would find nothing left.
TEST_F(DocumentViewerShellTest, AWaitingNavigationIsLeftToTheViewerOfItsFile) {
    // Keeps the controller alive while no viewer is open; without a listener it could be disposed
    // of along with the waiting request.
    auto keep = container->listen(tenderAssessmentControllerProvider(kId), [](const auto&) {});
    auto tender = container->read(tenderAssessmentControllerProvider(kId).notifier());
    TenderAssessmentState known = container->read(tenderAssessmentControllerProvider(kId));
    known.files = {drawingFile("f-target"), drawingFile("f-other")};
    tender->setState(known);
    vondi::MeasurementRef onDrawing("");
    onDrawing.fileId = "f-target";
    onDrawing.pageNumber = 1;
    onDrawing.annotationId = "0xa";
    tender->jumpToMeasurement(onDrawing, std::set<std::string>{"0xa"});
    drain();
    ASSERT_TRUE(container->read(tenderAssessmentControllerProvider(kId)).navigationRequest);

    open(inputs(kId, drawingFile("f-other")));
    // An empty set proves something only after a frame in which the request could have been
    // followed.
    bool framed = false;
    auto frame = viewer->scopes().afterFrame([&] { framed = true; });
    ASSERT_TRUE(pumpUntil([&] { return framed; }));
    drain();
    EXPECT_TRUE(viewer->linkedIds().empty());
    // The host shows the file the request is for.
    viewer->setInputs(inputs(kId, drawingFile("f-target")));
    // Checked without draining: the waiting request is taken up as part of the change of inputs.
    EXPECT_EQ(viewer->linkedIds(), (std::set<std::string>{"0xa"}));
}

}  // namespace
}  // namespace quillory::tender_testing
