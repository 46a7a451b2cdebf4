// The direct-select overlay on a generated A1 page of 5,000 and 10,000 marks
// at 1:100: one press and its release at a random point of the page, with
// the region lookup, the claim decision and the hit test, in reading mode
// (saved marks, no session) and in editing mode (the controller's session).
//   direct_select_overlay_bench [benchmark flags]

#include "app/screens/assessments/tender/widgets/direct_select_overlay_state.h"
#include "bench/measurement_page_support.h"
#include "engine/async/clock.h"

#include <benchmark/benchmark.h>


using namespace vondi;
using quillory::DirectSelectOverlayState;
using quillory::PdfMeasurementEditorController;

namespace {

constexpr MarkSize kOverlay{bench_support::kPageWidthPx, bench_support::kPageHeightPx};

using bench_support::keptMarkPage;
using bench_support::pointerPositions;

void pressAndRelease(benchmark::State& state, bool editing) {
    // Timers never fire here: the clock only moves when told.
    engine::ScopedVirtualClock clock;
    const std::vector<AnnotationPtr>& marks = keptMarkPage(static_cast<std::size_t>(state.range(0)));
    auto controller = std::make_shared<PdfMeasurementEditorController>(
        [] { return quillory::DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
    controller->pageSize = {2384, 1684};
    if (editing) controller->startSession(marks, "page-1", 1, "A1", std::nullopt, 100);
    DirectSelectOverlayState overlay(controller, marks,
                                     {.ensureSession = [] { return false; }, .onExit = [] {}, .onDeleteSelected = [] {},
                                      .onToggleFocus = [](const std::string&) {}},
                                     [] {});
    std::size_t next = 0;
    std::size_t claimed = 0;
    for (auto _ : state) {
        const MarkPoint p = pointerPositions()[next++ % pointerPositions().size()];
        claimed += overlay.pointerDown(p, kOverlay);
        // A tap on bare paper asks to leave; onExit here keeps the session.
        overlay.pointerUp();
    }
    benchmark::DoNotOptimize(claimed);
}

void BM_ReadingPress(benchmark::State& state) { pressAndRelease(state, false); }
void BM_EditingPress(benchmark::State& state) { pressAndRelease(state, true); }

}  // namespace

BENCHMARK(BM_ReadingPress)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditingPress)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
