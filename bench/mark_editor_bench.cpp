// The mark editor on a generated A1 page of 5,000 and 10,000 marks at 1:100:
//  - one pointer event's hit testing: the topmost mark under the pointer and
//    the handle under it on every mark;
//  - undo of one edit, with the disagreements and changed shapes that the
//    next repaint reads. The session has 1 in 50 marks disputed and 1 in 100
//    moved before the measured edit.
//   mark_editor_bench [benchmark flags]

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "bench/measurement_page_support.h"
#include "vondi_common/models/annotation.h"

#include <benchmark/benchmark.h>


using namespace vondi;
using quillory::PdfMeasurementEditorController;

namespace {

constexpr MarkSize kOverlay{bench_support::kPageWidthPx, bench_support::kPageHeightPx};

using bench_support::keptMarkPage;
using bench_support::pointerPositions;

// The mark moved a little to the right, as a drag leaves it.
AnnotationPtr moved(const AnnotationPtr& mark) {
    constexpr double dx = 0.001;
    if (const auto* r = dynamic_cast<const RectangleAnnotation*>(mark.get())) {
        auto copy = std::make_shared<RectangleAnnotation>(*r);
        copy->rectangle = {r->rectangle.left + dx, r->rectangle.top, r->rectangle.right + dx, r->rectangle.bottom};
        return copy;
    }
    if (const auto* l = dynamic_cast<const LinearAnnotation*>(mark.get())) {
        auto copy = std::make_shared<LinearAnnotation>(*l);
        copy->startPoint.x += dx;
        copy->endPoint.x += dx;
        return copy;
    }
    if (const auto* f = dynamic_cast<const FreeformAnnotation*>(mark.get())) {
        auto copy = std::make_shared<FreeformAnnotation>(*f);
        for (MarkPoint& p : copy->points) p.x += dx;
        return copy;
    }
    return mark;
}

void BM_PointerHitTesting(benchmark::State& state) {
    const std::vector<AnnotationPtr>& marks = keptMarkPage(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        const MarkPoint p = pointerPositions()[next++ % pointerPositions().size()];
        auto top = quillory::topmostAnnotationHit(marks, p, kOverlay);
        std::size_t grabbed = 0;
        for (const AnnotationPtr& mark : marks) grabbed += quillory::annotationVertexAt(*mark, p, kOverlay).has_value();
        benchmark::DoNotOptimize(top);
        benchmark::DoNotOptimize(grabbed);
    }
}
BENCHMARK(BM_PointerHitTesting)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UndoWithRepaintReads(benchmark::State& state) {
    std::vector<AnnotationPtr> marks;
    for (const AnnotationPtr& mark : keptMarkPage(static_cast<std::size_t>(state.range(0)))) marks.push_back(moved(mark));
    for (std::size_t i = 0; i < marks.size(); i += 50) {
        marks[i]->metadata["drawingAgreement"] =
            Json{{"status", "disputed"}, {"message", "The drawing reads 2.4 m"}, {"reviewKey", "k"}};
    }
    PdfMeasurementEditorController editor([] { return quillory::DrawingLayerTarget{}; }, [] {},
                                          [](const AnnotationPtr&) {}, [](const std::vector<AnnotationPtr>&) {});
    editor.startSession(marks, "page", 1, "A1", "result", 100);
    for (std::size_t i = 7; i < marks.size(); i += 100) editor.replaceAnnotation(marks[i]->id, moved(marks[i]));
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t i = 3 + (next++ * 97) % (marks.size() - 3);
        editor.replaceAnnotation(marks[i]->id, moved(editor.annotations()[i]));
        state.ResumeTiming();
        editor.undo();
        benchmark::DoNotOptimize(editor.disagreements());
        benchmark::DoNotOptimize(editor.changedShapes());
    }
}
BENCHMARK(BM_UndoWithRepaintReads)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
