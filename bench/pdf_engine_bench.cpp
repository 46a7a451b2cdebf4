// The PDF engine against the practical limit: every figure beside the raw cost
// of the same work in poppler-glib and cairo alone, measured in the same run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/pdf_engine_bench
#include "app/screens/assessments/tender/widgets/pdf_rendering_scale.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_document.h"
#include "engine/ui/pdf/pdf_view.h"
#include "testing/drawing_sheets.h"
#include "testing/loop.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>
#include <poppler.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace engine::ui::pdf;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const std::shared_ptr<const std::string>& sheet() {
    static auto bytes = std::make_shared<const std::string>(testing_support::drawingSheetsPdf());
    return bytes;
}
const std::shared_ptr<const std::string>& sheetSet() {
    static auto bytes = std::make_shared<const std::string>(testing_support::drawingSheetsPdf({.sheets = 100}));
    return bytes;
}

// The page at zoom 1 in the view, in device pixels per point, as the view lays it out.
double fitScale() {
    return std::min((kViewWidth - 16) / testing_support::kA1WidthPt, (kViewHeight - 16) / testing_support::kA1HeightPt);
}

// poppler and cairo alone: a page, or a part of it, at a scale into a fresh image surface.
double rawRenderMs(PopplerDocument* document, int page, double scale, int x, int y, int w, int h) {
    const auto start = Clock::now();
    PopplerPage* p = poppler_document_get_page(document, page);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, -x, -y);
    cairo_scale(cr, scale, scale);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(p);
    return msSince(start);
}

PopplerDocument* rawOpen(const std::string& bytes) {
    GBytes* held = g_bytes_new_static(bytes.data(), bytes.size());
    PopplerDocument* document = poppler_document_new_from_bytes(held, nullptr, nullptr);
    g_bytes_unref(held);
    return document;
}

// A page view in an offscreen window of full-HD size.
struct Stage {
    Gtk::OffscreenWindow window;
    std::shared_ptr<PdfViewController> controller = std::make_shared<PdfViewController>();
    PdfPageView* view = nullptr;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth, kViewHeight);

    Stage(const std::string& key, std::shared_ptr<const std::string> bytes) {
        PdfPageViewParams params;
        params.renderingScale = [](int, PageSize page, ViewSize view, double r) {
            return quillory::pdfRenderingScale(page.width, page.height, view.width, view.height, r);
        };
        view = Gtk::manage(new PdfPageView(std::make_shared<BytesDocumentRef>(key, std::move(bytes)), controller, params));
        window.set_size_request(kViewWidth, kViewHeight);
        window.add(*view);
        window.show_all();
    }
    ~Stage() { cairo_surface_destroy(frame); }
    double drawMs() {
        cairo_t* cr = cairo_create(frame);
        const auto start = Clock::now();
        view->drawFrame(cr);
        cairo_surface_flush(frame);
        const double ms = msSince(start);
        cairo_destroy(cr);
        return ms;
    }
    bool settle(int page) {
        return testing_support::pumpUntil(
            [&] { return controller->ready() && view->rendersInFlight() == 0 && view->pageCrisp(page); },
            std::chrono::seconds(60));
    }
};

int uniqueKey = 0;

void BM_FirstFrameFromBytes(benchmark::State& state) {
    PopplerDocument* raw = rawOpen(*sheet());
    const double scale = quillory::pdfRenderingScale(testing_support::kA1WidthPt, testing_support::kA1HeightPt,
                                                     kViewWidth, kViewHeight, 1);
    const int w = static_cast<int>(testing_support::kA1WidthPt * scale), h = static_cast<int>(testing_support::kA1HeightPt * scale);
    double rawMs = 0, engineMs = 0;
    for (auto _ : state) {
        rawMs += rawRenderMs(raw, 0, scale, 0, 0, w, h);
        const auto start = Clock::now();
        Stage stage("first-frame-" + std::to_string(uniqueKey++), sheet());
        // The first frame that has the page image (rendered at 1.25 x the fit, drawn at the fit).
        if (!testing_support::pumpUntil([&] { return stage.view->pageImageReady(0); }, std::chrono::seconds(60)))
            state.SkipWithError("the page never came");
        stage.drawMs();
        engineMs += msSince(start);
    }
    g_object_unref(raw);
    state.counters["raw_render_ms"] = rawMs / state.iterations();
    state.counters["first_frame_ms"] = engineMs / state.iterations();
    state.counters["over_raw_ms"] = (engineMs - rawMs) / state.iterations();
}
BENCHMARK(BM_FirstFrameFromBytes)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanFrame(benchmark::State& state) {
    Stage stage("pan", sheet());
    stage.settle(0);
    stage.controller->zoomTo(2);
    stage.settle(0);
    double worst = 0, total = 0;
    int step = 0;
    for (auto _ : state) {
        ViewTransform t = stage.controller->transform();
        t.x += (step++ % 2 == 0) ? 5 : -5;
        stage.controller->setTransform(t);
        const double ms = stage.drawMs();
        worst = std::max(worst, ms);
        total += ms;
    }
    state.counters["frame_ms"] = total / state.iterations();
    state.counters["worst_frame_ms"] = worst;
    state.counters["renders_started"] = stage.view->rendersInFlight();
    // The same composite done by cairo alone: one full-HD image at a whole-pixel offset.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kViewWidth + 200, kViewHeight + 200);
    cairo_t* cr = cairo_create(stage.frame);
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i) {
        cairo_set_source_surface(cr, image, -100 + (i % 2) * 5, -100);
        cairo_paint(cr);
    }
    cairo_surface_flush(stage.frame);
    state.counters["raw_composite_ms"] = msSince(start) / 50;
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_PanFrame)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomTo4x(benchmark::State& state) {
    PopplerDocument* raw = rawOpen(*sheet());
    double worstFrame = 0, crispMs = 0, rawMs = 0;
    for (auto _ : state) {
        Stage stage("zoom-" + std::to_string(uniqueKey++), sheet());
        stage.settle(0);
        const ViewPoint middle{kViewWidth / 2.0, kViewHeight / 2.0};
        for (int i = 1; i <= 16; ++i) {
            stage.view->zoomGesture(std::pow(4.0, i / 16.0), middle);
            testing_support::pumpUntilIdle();
            worstFrame = std::max(worstFrame, stage.drawMs());
        }
        const auto last = Clock::now();
        if (!stage.settle(0)) state.SkipWithError("the zoomed page never became crisp");
        worstFrame = std::max(worstFrame, stage.drawMs());
        crispMs += msSince(last);
        // poppler alone: the part in view at 4x, at screen resolution.
        const double scale = fitScale() * 4;
        const ViewRect r = stage.controller->pageRects()[0];
        const ViewTransform t = stage.controller->transform();
        const int x = static_cast<int>(-(r.x * t.scale + t.x) / (r.width * t.scale) * testing_support::kA1WidthPt * scale);
        const int y = static_cast<int>(-(r.y * t.scale + t.y) / (r.height * t.scale) * testing_support::kA1HeightPt * scale);
        rawMs += rawRenderMs(raw, 0, scale, std::max(0, x), std::max(0, y), kViewWidth, kViewHeight);
    }
    g_object_unref(raw);
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["crisp_after_ms"] = crispMs / state.iterations();
    state.counters["raw_visible_4x_ms"] = rawMs / state.iterations();
}
BENCHMARK(BM_ZoomTo4x)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Paging100Sheets(benchmark::State& state) {
    PopplerDocument* raw = rawOpen(*sheetSet());
    const double scale = quillory::pdfRenderingScale(testing_support::kA1WidthPt, testing_support::kA1HeightPt,
                                                     kViewWidth, kViewHeight, 1);
    const int w = static_cast<int>(testing_support::kA1WidthPt * scale), h = static_cast<int>(testing_support::kA1HeightPt * scale);
    double imageTotal = 0, rawTotal = 0, otherTotal = 0, worstOverRaw = -1e9, worstAheadFrame = 0;
    int ahead = 0, others = 0;
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        Stage stage("paging-" + std::to_string(uniqueKey++), sheetSet());
        stage.settle(0);
        const int step = static_cast<int>(state.range(0));
        for (int page = 1 + step; page <= 100; page += step) {
            // A reader looks at the sheet: the view is idle, and renders ahead.
            testing_support::pumpUntil([&] { return stage.view->rendersInFlight() == 0; }, std::chrono::seconds(30));
            testing_support::pumpUntilIdle();
            testing_support::pumpUntil([&] { return stage.view->rendersInFlight() == 0; }, std::chrono::seconds(30));
            const bool wasAhead = stage.view->pageImageReady(page - 1);
            const auto start = Clock::now();
            stage.controller->jumpToPage(page);
            const double frame = stage.drawMs();
            if (wasAhead) {
                ++ahead;
                worstAheadFrame = std::max(worstAheadFrame, frame);
            }
            testing_support::pumpUntil([&] { return stage.view->pageImageReady(page - 1); }, std::chrono::seconds(30));
            const double imaged = msSince(start);
            // Crisp: the part in view at screen resolution (renders ahead may still run).
            testing_support::pumpUntil([&] { return stage.view->pageCrisp(page - 1); }, std::chrono::seconds(30));
            const double shown = msSince(start);
            if (!wasAhead) imageTotal += imaged;
            peakBytes = std::max(peakBytes, stage.view->cachedImageBytes());
            if (!wasAhead) {
                const double rawMs = rawRenderMs(raw, page - 1, scale, 0, 0, w, h);
                rawTotal += rawMs;
                otherTotal += shown;
                worstOverRaw = std::max(worstOverRaw, shown - rawMs);
                ++others;
            }
        }
    }
    g_object_unref(raw);
    state.counters["pages_rendered_ahead"] = ahead;
    state.counters["ahead_next_frame_worst_ms"] = worstAheadFrame;
    state.counters["other_pages"] = others;
    state.counters["other_shown_ms"] = others ? otherTotal / others : 0;
    state.counters["other_page_image_ms"] = others ? imageTotal / others : 0;
    state.counters["other_raw_ms"] = others ? rawTotal / others : 0;
    state.counters["other_worst_over_raw_ms"] = others ? worstOverRaw : 0;
    state.counters["peak_image_MiB"] = static_cast<double>(peakBytes) / (1024 * 1024);
}
// Page by page (the next sheet was rendered ahead), and seven sheets at a time (it was not).
BENCHMARK(BM_Paging100Sheets)->Arg(1)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "pdf_engine_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
