// The drawing viewer over the generated A1 sheet in a 1920 × 1080 window,
// under xvfb-run -a: page 1 holds the 5,000 marks of the painters' bench at
// full label detail, with the used ids of a 10,000-item tree and one compared
// outline; page 2 holds 1,000 marks, as page 1 does for the popover.
//  - a pan or a zoom frame of the whole viewer, page images and mark layers
//    kept (goal under 16 ms);
//  - the page's mark layer painted again after one mark changed, against the
//    raw cairo fill and stroke of the same paths in the same run (goal within
//    1.5×), and the frame that shows it (goal under 16 ms);
//  - the marks popover opened on the 1,000-mark page to its first painted
//    frame (goal under 100 ms);
//  - a sweep through 30 areas with 29 laps on page 2 in measure mode, to its
//    marks, the backend answering at once (the trace, then one cut request
//    per lap, one after another).
#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "bench/measurement_page_support.h"
#include "engine/async/worker.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/recording_canvas.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// The window and the image in Layer share this size, so both show the same part of the page at the
// same zoom.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The marks are generated as model objects and written with toJson, so the replies follow the
// model's own JSON and not a second, hand-kept copy of its shape.
Json marksJson(std::size_t count, std::uint32_t seed) {
    Json out = Json::array();
    for (const vondi::AnnotationPtr& mark : bench_support::generatedMarkPage(count, seed).annotations)
        out.push_back(mark->toJson());
    return out;
}

// 100 groups of 99 items; every item takes its quantity from one mark of page 1.
Json treeJson(const Json& marks) {
    Json all = Json::array();
    std::size_t n = 0;
    for (int g = 0; g < 100; ++g) {
        Json children = Json::array();
        for (int c = 0; c < 99; ++c, ++n) {
            // A stride of 7 spreads the items over the marks: item 720 gives 5040 % 5000 = mark
            // 40. As 7 and 5,000 share no factor, 5,000 numbers in a row reach 5,000 different
            // marks. The mark list must not be empty, since its size is the divisor.
            const std::string mark = marks[(n * 7) % marks.size()].value("id", "");
            const std::string id = "li-" + std::to_string(n);
            children.push_back(Json::object(
                {{"id", id},
                 {"name", "Item " + std::to_string(n)},
                 {"measurements", Json::array({Json::object({{"id", "q-" + id},
                                                             {"value", 1},
                                                             {"sourceAnchors", Json::array({Json::object(
                                                                                   {{"id", "an-" + id}, {"annotationId", mark}})})}})})}}));
        }
        all.push_back(Json::object({{"id", "g-" + std::to_string(g)}, {"name", "Group " + std::to_string(g)},
                                    {"childLineItems", std::move(children)}}));
        // Counts the group itself, which makes 100 × (99 + 1) = 10,000 tree entries. It also
        // leaves a gap in the ids: the first group ends at li-98 and the second starts at li-100.
        ++n;
    }
    return Json::object({{"allItems", std::move(all)}});
}

// One disputed mark: an ellipse of 64 corners around the middle of the page with a smaller one as
// its hole, 0.2 against 0.05 across, so the hole lies well inside. Its line item li-1 exists in
// the tree of treeJson.
Json scheduleJson() {
    Json ring = Json::array(), hole = Json::array();
    for (int i = 0; i < 64; ++i) {
        const double a = 2 * M_PI * i / 64;
        ring.push_back(Json::array({0.5 + 0.2 * std::cos(a), 0.5 + 0.25 * std::sin(a)}));
        hole.push_back(Json::array({0.5 + 0.05 * std::cos(a), 0.5 + 0.06 * std::sin(a)}));
    }
    Json mark = Json::object({{"id", "cmp-1"}, {"page", 1}, {"disputed", true}, {"drawingRing", std::move(ring)},
                              {"drawingHoles", Json::array({std::move(hole)})}, {"drawingAreaM2", 48.5},
                              {"lineItemIds", Json::array({"li-1"})}});
    return Json::object({{"layers", Json::array({Json::object({{"name", "Rooms"}, {"marks", Json::array({mark})}})})}});
}

// 30 areas in a row, each lapping the next: areas fall along the row, so
// each is cut by the one before it only.
Json sweepJson() {
    Json regions = Json::array();
    for (int i = 0; i < 30; ++i) {
        // The step is 0.03 and the width 0.035, so neighbours share a strip of 0.005. Area 0 spans
        // 0.02 to 0.055, area 1 starts at 0.05 and area 2 at 0.08, clear of area 0. Thirty areas
        // in a row thus make 29 laps.
        const double x0 = 0.02 + 0.03 * i, x1 = x0 + 0.035, y0 = 0.4, y1 = 0.5;
        Json points = Json::array();
        for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}})
            points.push_back(Json::object({{"x", x}, {"y", y}}));
        regions.push_back(Json::object({{"points", std::move(points)}, {"areaM2", 30.0 - i}}));
    }
    return Json::object({{"success", true}, {"regions", std::move(regions)}});
}

// A bare view that stands where a page of the program would: the viewer takes its ref from this
// screen's scopes.
class BenchScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit BenchScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {}
};

// A complete viewer on two loopback servers: backend answers the API, store serves the bytes of
// the PDF. The route handlers capture this, so a Host has to stay at its address while requests
// can come in. The constructor returns when the drawing, marks, schedule and tree are in, or after
// its wait runs out, with loaded telling which.
struct Host {
    testing_support::FakeBackend store;
    testing_support::FakeBackend backend;
    std::string pdf = testing_support::drawingSheetsPdf({.sheets = 2, .lineSegments = 400, .hatchedRegions = 6, .textRuns = 40});
    Json pageOne = marksJson(5000, 1);
    Json pageTwo = marksJson(1000, 2);
    std::unique_ptr<testing_support::DemoSession> session;
    Gtk::Window window;
    BenchScreen* screen = nullptr;
    DocumentViewer* viewer = nullptr;
    bool loaded = false;
    // Top-level items of the tree the used ids come from (100 when it loaded).
    std::size_t treeItems = 0;
    engine::Subscription keepTender;

    explicit Host(int pageIndex) {
        store.on("GET", "/blob/:key", [this](const LoggedRequest& request) { return testing_support::rangeReply(request, pdf); });
        // The address in this reply leads to the other server, where any key under /blob returns
        // the one generated PDF.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest&) {
            return Reply::json(200, Json{{"url", store.baseUrl() + "/blob/f1.pdf?X-Amz-Signature=s"}, {"expiresIn", 3600}});
        });
        // A page is found in two steps: its number gives the uid, p1 or p2, and the uid gives the
        // marks. Both replies have to agree on the uid. Page 1 gets the 5,000 marks and page 2 the
        // 1,000.
        for (int n : {1, 2}) {
            const std::string uid = "p" + std::to_string(n);
            backend.on("GET", "/go-api/assessment/a1/file/f1/page/" + std::to_string(n),
                       Reply::json(200, Json::object({{"page", Json::object({{"uid", uid},
                                                                             {"PDFPage.scaleDenominator", 100},
                                                                             {"PDFPage.paperFormat", "A1"},
                                                                             {"PDFPage.imageMeasurementResults",
                                                                              Json::array({Json::object()})}})}})));
            backend.on("GET", "/go-api/pdf-pages/" + uid,
                       Reply::json(200, Json::object({{"id", uid},
                                                      {"pageNumber", n},
                                                      {"imageMeasurementResults",
                                                       Json::array({Json::object({{"id", "r" + std::to_string(n)},
                                                                                  {"annotations", n == 1 ? pageOne : pageTwo}})})}})));
        }
        backend.on("GET", "/go-api/assessments/a1/files/f1/takeoff", Reply::json(200, scheduleJson()));
        backend.on("POST", "/go-api/assessments/a1/files/f1/pages/:n/trace-region", Reply::json(200, sweepJson()));
        backend.on("POST", "/go-api/assessments/a1/files/f1/pages/:n/combine-regions", [](const LoggedRequest& request) {
            // The cut piece: the first shape less a tenth.
            const Json body = Json::parse(request.body);
            // The points come back as they were sent, with a fixed area, so the server adds next
            // to nothing to the measured time. The sweep bench counts marks and requests, not
            // shapes.
            Json region = Json::object({{"points", body.at("shapes").at(0).at("points")}, {"areaM2", 0.5}});
            return Reply::json(200, Json::object({{"success", true}, {"regions", Json::array({std::move(region)})}}));
        });
        // The tree is built from page 1's own marks, so the annotation ids in its anchors are
        // found on that page.
        backend.on("GET", "/go-api/assessments/a1/line-items-tree", Reply::json(200, treeJson(pageOne)));
        // The tender controller reads the tree only once the files are in.
        backend.on("GET", "/go-api/assessments/a1/files",
                   Reply::json(200, Json::object({{"images", Json::array()},
                                                  {"files", Json::array({Json::object(
                                                                {{"id", "f1"},
                                                                 {"name", "Ground floor plan.pdf"},
                                                                 {"contentType", "application/pdf"},
                                                                 {"status", "SUCCEEDED"},
                                                                 {"totalPages", 2},
                                                                 {"file", Json::object({{"id", "f1-object"},
                                                                                        {"bucket", "bucket"},
                                                                                        {"key", "f1.pdf"},
                                                                                        {"size", static_cast<std::int64_t>(pdf.size())}})}})})}})));
        backend.on("GET", "/go-api/assessments/a1",
                   Reply::json(200, Json::object({{"id", "a1"}, {"name", "Tender"}, {"category", "TENDER"}, {"status", "SUCCEEDED"}})));
        // Made after the routes are registered, so that a request sent while the session starts
        // finds its answer.
        session = std::make_unique<testing_support::DemoSession>(backend);

        window.set_default_size(kWidth, kHeight);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        // The nesting is window, toast layer, overlay layer, screen, viewer. The theme is set on
        // the toast layer so that it covers everything inside. The widgets are managed, so the raw
        // screen and viewer pointers hold as long as the window's content does.
        toasts->setContent(*overlay);
        vondi::provideAppTheme(*toasts, vondi::AppTheme::build(std::nullopt, vondi::Brightness::light,
                                                               vondi::AppStyle::material, 1.0));
        screen = Gtk::manage(new BenchScreen(session->ref()));
        overlay->setContent(*screen);
        vondi::S3Object object("f1-object", "bucket", "f1.pdf");
        // The same figure as in the files reply, taken from the PDF itself, so both follow when
        // the generated sheets change.
        object.size = static_cast<std::int64_t>(pdf.size());
        auto file = std::make_shared<vondi::AssessmentFile>("f1", "Ground floor plan.pdf", object);
        viewer = Gtk::manage(new DocumentViewer(screen->scopes().ref(),
                                                {.assessmentId = "a1", .file = file, .pageIndex = pageIndex, .onPageChanged = [](int) {}}));
        screen->pack_start(*viewer, true, true);
        window.add(*toasts);
        window.show_all();

        // The tender controller as the page holds it, loaded with the 10,000-item tree.
        keepTender = session->container().listen(tenderAssessmentControllerProvider("a1"), [](const auto&) {});
        auto tender = session->container().read(tenderAssessmentControllerProvider("a1").notifier());
        // The future is dropped on purpose: the wait below sees the result through the
        // controller's state.
        engine::unawaited(tender->loadAssessment(vondi::Assessment::fromJson(
            Json::object({{"id", "a1"}, {"name", "Tender"}, {"category", "TENDER"}, {"status", "SUCCEEDED"}}))));
        // The viewer's page index counts from 0 and the overlay map from 1: index 0 is key 1.
        const int page = pageIndex + 1;
        // All of these arrive on their own, in no fixed order, so they are tested together. The
        // count comes before at(), which would throw for a page not yet in the map. After 60
        // seconds the wait gives up and the line on stderr shows which part is still out.
        loaded = testing_support::pumpUntil([&] {
            return !viewer->loading() && viewer->pdfController().ready() && viewer->pageOverlays().count(page) &&
                   viewer->pageOverlays().at(page) && viewer->takeoffSchedule() &&
                   !session->container().read(tenderAssessmentControllerProvider("a1")).lineItems.empty();
        }, std::chrono::seconds(60));
        treeItems = session->container().read(tenderAssessmentControllerProvider("a1")).lineItems.size();
        if (!loaded)
            std::fprintf(stderr, "not loaded: loading %d ready %d overlay %d schedule %d tree %d\n", viewer->loading(),
                         viewer->pdfController().ready(), static_cast<int>(viewer->pageOverlays().count(page)),
                         viewer->takeoffSchedule() != nullptr,
                         !session->container().read(tenderAssessmentControllerProvider("a1")).lineItems.empty());
        frame();
    }
    // The next painted frame of the window, one asked for.
    void frame() {
        window.queue_draw();
        bench::painted(window);
    }
    // The subscription goes while its container is alive. The window is hidden and the loop
    // emptied before the session ends, so events still queued find the session in place.
    ~Host() {
        keepTender = {};
        window.hide();
        testing_support::pumpUntilIdle();
        session->end();
    }
    // Puts the schedule's outline over the page, so that frames drawn from here on include it. It
    // reads the schedule directly, which must have arrived.
    void compare() {
        for (const auto& layer : viewer->takeoffSchedule()->layers)
            for (const auto& mark : layer.marks) viewer->compareMarkWithDrawing(mark);
        frame();
    }
    // Every page image and mark layer painted at the zooms the frames use,
    // the mark layers' paintings on workers back.
    void settle() {
        for (int i = 0; i < 10; ++i) frame();
        quiet();
    }
    void quiet() {
        // First the workers finish, then the loop is emptied: a worker's result reaches the
        // widgets through the main loop, so pumping before the workers are done would leave it
        // behind.
        testing_support::pumpUntil([] { return engine::backgroundWorkInFlight() == 0; }, std::chrono::seconds(60));
        testing_support::pumpUntilIdle();
    }
};

// Built at the first call and shared by the page 1 benches, since loading it takes far longer than
// a frame. What one bench leaves behind, the next one finds, so each has to put the view back or
// run after those that mind. The Host is not deleted; the process ends with it alive.
Host& pageOneHost() {
    static Host* host = [] {
        auto* h = new Host(0);
        h->compare();
        h->settle();
        return h;
    }();
    return *host;
}

void BM_PanFrame(benchmark::State& state) {
    bench::goalMs(state, 16);
    Host& host = pageOneHost();
    if (!host.loaded) return state.SkipWithError("the drawing did not load");
    auto& pdf = host.viewer->pdfController();
    // A copy of the starting view. Each step is set from it and not from the last position, so the
    // pan goes 40 units out and back again without drifting; after the 60 passes the view is where
    // it began.
    const engine::ui::pdf::ViewTransform start = pdf.transform();
    int step = 0;
    double worst = 0;
    for (auto _ : state) {
        const double seconds = bench::workSeconds(*host.viewer, [&] {
            engine::ui::pdf::ViewTransform t = start;
            t.x += (step++ % 2 == 0) ? 40 : 0;
            pdf.setTransform(t);
        });
        // The reported time is a mean, which can hide one slow frame; the worst goes into a
        // counter beside it.
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    // Shows that the tree was in place during the run: 100 means its groups were loaded and the
    // used ids were there to be painted.
    state.counters["tree_groups"] = static_cast<double>(host.treeItems);
}
BENCHMARK(BM_PanFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ZoomFrame(benchmark::State& state) {
    bench::goalMs(state, 16);
    Host& host = pageOneHost();
    auto& pdf = host.viewer->pdfController();
    const engine::ui::pdf::ViewTransform start = pdf.transform();
    // Both zooms painted once before the frames are timed.
    pdf.zoomTo(start.scale * 1.25);
    // Images and layers are painted for one zoom at a time, so the page is settled at the larger
    // zoom and again at the starting one. Without both, the first timed frames would include work
    // still coming back from the workers.
    host.settle();
    pdf.setTransform(start);
    host.settle();
    int step = 0;
    for (auto _ : state) {
        const double seconds = bench::workSeconds(*host.viewer, [&] {
            if (step++ % 2 == 0) pdf.zoomTo(start.scale * 1.25);
            else pdf.setTransform(start);
        });
        state.SetIterationTime(seconds);
    }
    pdf.setTransform(start);
    host.settle();
}
BENCHMARK(BM_ZoomFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The mark layer of page 1 on a window-sized image, as the page hook paints it.
struct Layer {
    // The order of these two members matters: the context is created on the surface, so the
    // surface has to be initialised first. The destructor releases them the other way round.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    double zoom = 1;
    vondi::CanvasRect page;
    vondi::CanvasRect visible;

    // Takes the view as it is now; a later pan or zoom is not followed. Rectangle 0 is page 1,
    // turned from origin and size into its four edges.
    explicit Layer(DocumentViewer& viewer) {
        const auto transform = viewer.pdfController().transform();
        const auto rects = viewer.pdfController().pageRects();
        zoom = transform.scale;
        page = {rects[0].x, rects[0].y, rects[0].x + rects[0].width, rects[0].y + rects[0].height};
        // Turns the window's corners into page units by undoing the offset and then the zoom. With
        // zoom 0.5 and an x offset of 100, left is -200 and right is (1920 - 100) / 0.5 = 3640,
        // which is 3,840 units for 1,920 pixels.
        visible = {-transform.x / zoom, -transform.y / zoom, (kWidth - transform.x) / zoom, (kHeight - transform.y) / zoom};
    }
    ~Layer() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Leaves one cairo_save open, which end() closes, so the two must be called in pairs. The
    // image is cleared inside a save of its own, so that the clear operator does not stay on for
    // the marks.
    void begin() {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_save(cr);
        // Scale before translate, so that the shift is in page units. With zoom 0.5 and left at
        // -200, page x 0 lands on pixel 0.5 × 200 = 100, the offset the viewer has.
        cairo_scale(cr, zoom, zoom);
        cairo_translate(cr, -visible.left, -visible.top);
    }
    void end() {
        cairo_restore(cr);
        // Completes any drawing cairo still holds back, so that it falls inside the measured time.
        cairo_surface_flush(surface);
    }
};

// The viewer's full painting, texts included. It clears, scales and flushes through the same begin
// and end as paintRaw, so that this shared cost weighs on both sides of the comparison.
void paintLayer(Layer& layer, DocumentViewer& viewer) {
    layer.begin();
    vondi::CairoMeasurementCanvas canvas(layer.cr);
    viewer.paintPageOverlay(canvas, layer.page, 1, &layer.visible);
    layer.end();
}

// The fills and strokes the viewer made, replayed on cairo without texts.
void paintRaw(Layer& layer, const testing_support::RecordingCanvas& recorded) {
    layer.begin();
    vondi::CairoMeasurementCanvas canvas(layer.cr);
    // Sets the recorded transform on top of the layer's own for one shape, then takes it off
    // again. Fill and stroke keep the transform they were recorded with, because a stroke's width
    // scales along with its path.
    const auto with = [&](const testing_support::RecordingCanvas::Transform& t, auto draw) {
        cairo_save(layer.cr);
        // The values follow cairo's field order xx, yx, xy, yy, x0, y0, in which yx comes before
        // xy.
        cairo_matrix_t m{t.xx, t.yx, t.xy, t.yy, t.x0, t.y0};
        cairo_transform(layer.cr, &m);
        draw();
        cairo_restore(layer.cr);
    };
    // The operations are walked in recorded order, so that shapes cover one another as in the
    // viewer. The index counts within the list of its own kind, fills or strokes; other kinds are
    // passed over.
    for (const auto& op : recorded.ops()) {
        if (op.kind == testing_support::RecordingCanvas::Kind::fill) {
            const auto& fill = recorded.fills()[op.index];
            with(fill.transform, [&] { canvas.fillPath(fill.path, fill.color, fill.rule); });
        } else if (op.kind == testing_support::RecordingCanvas::Kind::stroke) {
            const auto& stroke = recorded.strokes()[op.index];
            with(stroke.transform, [&] { canvas.strokePath(stroke.path, stroke.stroke); });
        }
    }
    layer.end();
}

// One mark moved by a hair: what a save or an edit of one mark leaves.
void changeOneMark(DocumentViewer& viewer, int step) {
    const auto& data = viewer.pageOverlays().at(1);
    vondi::AnnotationOverlayData next = *data;
    if (next.annotations.empty()) return;
    // The copied overlay still shares its marks with the one on show. The mark is therefore
    // rebuilt from its JSON before it is edited; changing it in place would alter the viewer's
    // present data too, and no difference would be left to find.
    vondi::AnnotationPtr moved = vondi::Annotation::fromJson(next.annotations[0]->toJson());
    // The number makes the label differ from step to step. Callers pass a step that goes up.
    moved->label = "Changed " + std::to_string(step);
    next.annotations[0] = moved;
    viewer.adoptPageOverlay(1, std::move(next));
}

// The yardstick for the mark layer. The shapes are recorded once, outside the loop, so the time
// holds cairo's work and none of the viewer's. The next bench names this one in a string, so a new
// name has to be set there as well.
void BM_RawFillAndStroke(benchmark::State& state) {
    Host& host = pageOneHost();
    host.quiet();
    Layer layer(*host.viewer);
    testing_support::RecordingCanvas recorded;
    host.viewer->paintPageOverlay(recorded, layer.page, 1, &layer.visible);
    for (auto _ : state) paintRaw(layer, recorded);
    state.counters["paths"] = static_cast<double>(recorded.fills().size() + recorded.strokes().size());
}
BENCHMARK(BM_RawFillAndStroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MarkLayerAfterOneChange(benchmark::State& state) {
    bench::goalWithin(state, "BM_RawFillAndStroke", 1.5);
    Host& host = pageOneHost();
    host.quiet();
    Layer layer(*host.viewer);
    testing_support::RecordingCanvas recorded;
    host.viewer->paintPageOverlay(recorded, layer.page, 1, &layer.visible);
    int step = 0;
    double raw = 0, painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Changing the mark and painting the raw shapes are kept out of the library's time; the
        // raw painting is timed by hand for the ratio.
        changeOneMark(*host.viewer, ++step);
        const auto t0 = std::chrono::steady_clock::now();
        paintRaw(layer, recorded);
        raw += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        const auto t1 = std::chrono::steady_clock::now();
        paintLayer(layer, *host.viewer);
        painted += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    }
    // Measured in turn with the yardstick: holds where a busy machine drifts the two apart.
    state.counters["ratio"] = raw > 0 ? painted / raw : 0;
    bench::goalAtMost(state, "ratio", 1.5);
    // The changes may have left paintings on the workers; they are waited for here and not during
    // the next bench.
    host.settle();
}
BENCHMARK(BM_MarkLayerAfterOneChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The worst frame from one mark's change until the page shows its new mark
// layer: the change's own frame and every frame while the layer is painted.
void BM_FrameAfterOneMarkChanged(benchmark::State& state) {
    bench::goalMs(state, 16);
    Host& host = pageOneHost();
    host.quiet();
    int step = 1000;
    double first = 0, shown = 0, frames = 0;
    for (auto _ : state) {
        const auto start = bench::FrameClock::now();
        // The change's own frame is the first candidate for the worst. It is also summed up by
        // itself, to show what the UI thread pays at once.
        double worst = bench::workSeconds(*host.viewer, [&] { changeOneMark(*host.viewer, ++step); });
        first += worst;
        int n = 1;
        // Keeps drawing while a worker is busy, as a user would see it. The limit of 1,000 ends
        // the loop should the background work not finish.
        for (; engine::backgroundWorkInFlight() > 0 && n < 1000; ++n) worst = std::max(worst, bench::frameWorkSeconds(host.window));
        // The frame that shows the new layer.
        worst = std::max(worst, bench::frameWorkSeconds(host.window));
        shown += std::chrono::duration<double>(bench::FrameClock::now() - start).count();
        // n starts at 1 for the change's frame, and the last frame adds one more: three frames in
        // the loop leave n at 4 and give 5 in all.
        frames += n + 1;
        // The time reported is the slowest frame, not the sum; the span until the new layer shows
        // goes into its own counter.
        state.SetIterationTime(worst);
        state.PauseTiming();
        host.quiet();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_frame_ms"] = first / runs * 1000;
    state.counters["layer_shown_ms"] = shown / runs * 1000;
    state.counters["frames"] = frames / runs;
}
BENCHMARK(BM_FrameAfterOneMarkChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenPopoverOn1000Marks(benchmark::State& state) {
    bench::goalMs(state, 100);
    Host& host = pageOneHost();
    if (!host.loaded) return state.SkipWithError("the drawing did not load");
    // Run last: page 1 now holds 1,000 marks.
    vondi::AnnotationOverlayData thousand = *host.viewer->pageOverlays().at(1);
    thousand.annotations = bench_support::generatedMarkPage(1000, 2).annotations;
    host.viewer->adoptPageOverlay(1, std::move(thousand));
    host.settle();
    for (auto _ : state) {
        const double seconds = bench::workSeconds(host.window, [&] { host.viewer->openAnnotationsPopover(true); });
        state.SetIterationTime(seconds);
        state.PauseTiming();
        if (!host.viewer->popoverOpen()) state.SkipWithError("the popover should be open");
        // Closed and settled with the clock stopped, so that each pass opens the popover from the
        // same closed state.
        host.viewer->closeAnnotationsPopover();
        host.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPopoverOn1000Marks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SweepOf30AreasWith29Laps(benchmark::State& state) {
    static Host* host = [] {
        // Index 1 is page 2. This bench has a Host of its own, because measure mode and the marks
        // it adds would change the page the others measure.
        auto* h = new Host(1);
        h->settle();
        return h;
    }();
    if (!host->loaded) return state.SkipWithError("the drawing did not load");
    DocumentViewer& viewer = *host->viewer;
    // Measure mode is a toggle and the Host is kept between calls, as with repetitions. The test
    // stops a second call from switching it off again.
    if (!viewer.editor().pageNumber()) {
        viewer.toggleMeasureMode();
        testing_support::pumpUntil([&] { return viewer.editor().pageNumber().has_value(); }, std::chrono::seconds(60));
        host->quiet();
    }
    if (!viewer.editor().pageNumber()) return state.SkipWithError("measure mode did not start");
    const std::string cuts = "/go-api/assessments/a1/files/f1/pages/2/combine-regions";
    std::size_t added = 0, sentCuts = 0;
    for (auto _ : state) {
        // The marks of earlier passes stay in the editor and the backend keeps its request log, so
        // the pass is judged by the difference and not by the totals.
        const std::size_t before = viewer.editor().annotations().size();
        const std::size_t cutsBefore = host->backend.requestsTo("POST", cuts).size();
        const auto start = bench::FrameClock::now();
        // The path runs at half the height of the row, which spans 0.4 to 0.5, and ends at 0.9,
        // just inside the last area, which starts at 0.02 + 0.03 × 29 = 0.89.
        engine::Future<void> sweep = viewer.traceRegionsAlongPath({{0.02, 0.45}, {0.9, 0.45}}, false);
        while (!sweep.isDone()) Gtk::Main::iteration(true);
        // Wall time from the call to the finished future, so the round trips to the loopback
        // backend are included: the trace and the cut requests.
        state.SetIterationTime(std::chrono::duration<double>(bench::FrameClock::now() - start).count());
        added = viewer.editor().annotations().size() - before;
        sentCuts = host->backend.requestsTo("POST", cuts).size() - cutsBefore;
        state.PauseTiming();
        host->quiet();
        state.ResumeTiming();
    }
    state.counters["marks"] = static_cast<double>(added);
    state.counters["cuts"] = static_cast<double>(sentCuts);
    // The first area has none before it to be cut by, so 30 areas need 29 cuts. The figures
    // compared are those of the last pass.
    if (added != 30 || sentCuts != 29) state.SkipWithError("the sweep should give 30 marks from 29 cuts");
}
BENCHMARK(BM_SweepOf30AreasWith29Laps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The application object is created but not run; the benches turn the main loop themselves.
    auto app = Gtk::Application::create("app.quillory.drawingviewerbench");
    gtk_init(&argc, &argv);
    if (!gdk_display_get_default()) {
        std::fprintf(stderr, "tender_drawing_viewer_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    // Installs the theme for the whole program; Host provides one built from the same values to
    // its own widgets.
    vondi::installAppTheme(theme);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // _Exit does not flush the standard streams, so results still in the buffer would be lost
    // without this line.
    std::fflush(stdout);
    // Ends the process without running static destructors or exit handlers. The shared Hosts, with
    // their windows, sessions and servers, are still alive at this point and are left to the
    // system.
    std::_Exit(0);
}
