// The edit overlay's state over the generated A1 page of 5,000 marks, the
// overlay the page's size on screen:
//   - deciding what a press in the select tool takes, the whole order from a
//     vertex edit to a wall mark, with its release (goal under 1 ms);
//   - one move event of a dragged mark, up to the redraw it asks for (goal
//     under 2 ms);
//   - a hover frame in a 1920 × 1080 window: the hover handled, the kept
//     image of the static layers put on the window and the dynamic layers
//     painted over it (goal under 16 ms).
//   edit_overlay_bench [benchmark flags]

#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"
#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "bench/bench_goal.h"
#include "bench/measurement_page_support.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace vondi;
using quillory::EditOverlayPainter;
using quillory::EditOverlayPainterInputs;
using quillory::PdfMeasurementEditOverlayState;
using quillory::PdfMeasurementEditorController;
using quillory::PdfMeasureTool;

namespace {

constexpr MarkSize kOverlay{bench_support::kPageWidthPx, bench_support::kPageHeightPx};
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

using bench_support::keptMarkPage;
using bench_support::pointerPositions;

std::shared_ptr<PdfMeasurementEditorController> session(std::size_t count) {
    auto controller = std::make_shared<PdfMeasurementEditorController>(
        [] { return quillory::DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
    controller->pageSize = {2384, 1684};
    controller->startSession(keptMarkPage(count), "page-1", 1, "A1", std::nullopt, 100);
    controller->viewSize = kOverlay;
    return controller;
}

void BM_SelectPress(benchmark::State& state) {
    auto controller = session(static_cast<std::size_t>(state.range(0)));
    PdfMeasurementEditOverlayState overlay(controller, nullptr, {});
    // A selected mark, so the vertex edit, bulge and label steps all look.
    controller->select(0);
    std::size_t next = 0;
    for (auto _ : state) {
        const MarkPoint p = pointerPositions()[next++ % pointerPositions().size()];
        overlay.pointerDown(p, kOverlay, {.alt = true});
        overlay.pointerUp(p, kOverlay, {});
    }
    benchmark::DoNotOptimize(controller->selectedIndex());
    quillory::bench::goalMs(state, 1);
}

void BM_DragMove(benchmark::State& state) {
    auto controller = session(static_cast<std::size_t>(state.range(0)));
    std::size_t redraws = 0;
    PdfMeasurementEditOverlayState overlay(controller, nullptr, {}, [&] { ++redraws; });
    // Press on the middle of a mark's body, so the drag moves it: the first
    // mark from the page's middle on that such a press takes.
    const auto& marks = controller->annotationsNow();
    MarkPoint p;
    for (std::size_t i = marks.size() / 2; i < marks.size() && !overlay.moving(); ++i) {
        const MarkRect box = quillory::orderedRect(marks[i]->getBoundingBox());
        p = {(box.left + box.right) / 2 * kOverlay.width, (box.top + box.bottom) / 2 * kOverlay.height};
        overlay.pointerDown(p, kOverlay, {});
        if (!overlay.moving()) overlay.pointerCancel();
    }
    if (!overlay.moving()) state.SkipWithError("no mark takes a press");
    double step = 1;
    for (auto _ : state) {
        step = -step;
        p.x += step;
        overlay.pointerMove(p, {step, 0}, kOverlay, {});
    }
    overlay.pointerUp(p, kOverlay, {});
    benchmark::DoNotOptimize(redraws);
    quillory::bench::goalMs(state, 2);
}

void BM_HoverFrame(benchmark::State& state) {
    auto controller = session(static_cast<std::size_t>(state.range(0)));
    std::size_t redraws = 0;
    PdfMeasurementEditOverlayState overlay(controller, nullptr, {}, [&] { ++redraws; });
    controller->select(0);
    const EditOverlayPainterInputs look;
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kOverlay.width),
                                                       static_cast<int>(kOverlay.height));
    {
        cairo_t* cr = cairo_create(kept);
        CairoMeasurementCanvas canvas(cr);
        EditOverlayPainter(*controller, overlay.painterInputs(look, kOverlay)).paintStatic(canvas, kOverlay);
        cairo_destroy(cr);
    }
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWindowWidth, kWindowHeight);
    std::size_t next = 0;
    for (auto _ : state) {
        const MarkPoint p = pointerPositions()[next++ % pointerPositions().size()];
        overlay.pointerHover(p, kOverlay);
        cairo_t* cr = cairo_create(window);
        cairo_translate(cr, (kWindowWidth - kOverlay.width) / 2, (kWindowHeight - kOverlay.height) / 2);
        cairo_set_source_surface(cr, kept, 0, 0);
        cairo_paint(cr);
        CairoMeasurementCanvas canvas(cr);
        EditOverlayPainter(*controller, overlay.painterInputs(look, kOverlay)).paintDynamic(canvas, kOverlay);
        cairo_destroy(cr);
        cairo_surface_flush(window);
    }
    cairo_surface_destroy(window);
    cairo_surface_destroy(kept);
    benchmark::DoNotOptimize(redraws);
    quillory::bench::goalMs(state, 16);
}

}  // namespace

BENCHMARK(BM_SelectPress)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragMove)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverFrame)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
