// A drawing page of 5,000 and of 10,000 saved marks: working out the marks to
// send after one was moved (save inputs and fingerprint comparison), and
// adopting a reply that returns every mark, a tenth of them new.
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace vondi;
using namespace quillory;

// Makes reproducible pages of marks and times the two halves of a save on them. The first
// benchmark fingerprints a saved page, replaces one mark and selects what has to be sent. The
// second plays the server's part by copying the marks with new ids, then runs the renaming and
// adoption steps in the order a reply needs. Both take their marks from the same generator and
// share one save context, so a difference between marks comes from the change a benchmark makes,
// not from its setup.
constexpr MarkSize kA1Points{2384, 1684};

// The index picks the kind, so a page holds about a third of each: 0 gives a line, 1 a rectangle,
// 2 a closed freeform. Calling it again with the same index keeps the kind and changes only the
// place.
AnnotationPtr markAt(std::size_t i, double x, double y, const std::string& id) {
    switch (i % 3) {
    case 0: return std::make_shared<LinearAnnotation>(id, AnnotationPaint{}, MarkPoint{x, y}, MarkPoint{x + 0.05, y},
                                                      AnnotationType::line);
    case 1: return std::make_shared<RectangleAnnotation>(id, AnnotationPaint{}, MarkRect{x, y, x + 0.03, y + 0.02},
                                                         AnnotationType::rectangle);
    default: {
        auto shape = std::make_shared<FreeformAnnotation>(
            id, AnnotationPaint{}, std::vector<MarkPoint>{{x, y}, {x + 0.02, y}, {x + 0.02, y + 0.02}, {x, y + 0.02}},
            AnnotationType::freeform);
        shape->isClosed = true;
        return shape;
    }
    }
}

std::vector<AnnotationPtr> page(std::size_t count, bool someLocal = false) {
    // The fixed seed gives the same layout on each call, but with new mark objects. Coordinates
    // start below 0.9 and the widest mark adds 0.05, so they stay under 1.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.05, 0.9);
    std::vector<AnnotationPtr> marks;
    marks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // With someLocal, indexes 0, 10, 20 and so on get a local id: mark 20 is
        // "annotation_20_0", while mark 21 is "0x1021".
        const std::string id = someLocal && i % 10 == 0 ? "annotation_" + std::to_string(i) + "_0"
                                                         : "0x" + std::to_string(1000 + i);
        marks.push_back(markAt(i, at(random), at(random), id));
    }
    return marks;
}

MarkSaveContext context() {
    return {kA1Points, std::string("A1"), 100.0, std::string("metric"), pdfPhysicalPageSizeMM(kA1Points)};
}

void BM_ChangedMarksAfterOneMove(benchmark::State& state) {
    if (state.range(0) == 5000) quillory::bench::goalMs(state, 30);
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<AnnotationPtr> saved = page(count);
    SavedMarks held(saved, std::string("A1"), 100.0);
    // Done before the loop, which dereferences held.fingerprints and should time the comparison,
    // not the first fingerprinting.
    ensureFingerprints(held, context());
    std::vector<AnnotationPtr> snapshot = saved;
    // The vector copy shares its marks with saved, so the slot gets a new object; moving the mark
    // through the pointer would move the saved one too. The id stays, which makes this a move and
    // not a new mark.
    snapshot[count / 2] = markAt(count / 2, 0.5, 0.5, snapshot[count / 2]->id);
    for (auto _ : state) {
        const std::vector<MarkSaveInput> inputs = markSaveInputsOf(snapshot, held.measurementsByMark, context());
        const MarkSaveSelection selection = selectMarksToSave(inputs, *held.fingerprints, {}, context());
        if (selection.toSend.size() != 1) state.SkipWithError("one mark should be sent");
        benchmark::DoNotOptimize(selection);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_ChangedMarksAfterOneMove)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AdoptSaveReply(benchmark::State& state) {
    if (state.range(0) == 5000) quillory::bench::goalMs(state, 20);
    const auto count = static_cast<std::size_t>(state.range(0));
    PdfMeasurementEditorController editor([] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
                                          [](const std::vector<AnnotationPtr>&) {});
    editor.pageSize = kA1Points;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs marks that still have their local ids, so the snapshot and the editor's
        // session are made afresh with the clock stopped.
        std::vector<AnnotationPtr> snapshot = page(count, true);
        editor.startSession(snapshot, std::string("p1"), 1, std::string("A1"), std::string("r1"), 100.0);
        const std::vector<MarkSaveInput> inputs = markSaveInputsOf(snapshot, {}, context());
        // The server's copies: the local marks with new ids, every one a new object.
        std::vector<AnnotationPtr> returned;
        returned.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The trip through JSON gives a separate object. With a copied pointer, the new id set
            // below would also land on the snapshot's mark.
            AnnotationPtr copy = Annotation::fromJson(snapshot[i]->toJson());
            if (i % 10 == 0) copy->id = "0xN" + std::to_string(i);
            // Relies on inputs having the snapshot's order, so that each copy carries the label
            // sent for that same mark.
            copy->label = inputs[i].payload.at("label").get<std::string>();
            returned.push_back(std::move(copy));
        }
        state.ResumeTiming();
        const auto renamed = adoptServerAnnotationIds(snapshot, returned, inputs);
        editor.adoptAnnotationIds(renamed);
        // Taken after the renaming, so the sent list is the snapshot as it stands once the ids
        // have been adopted.
        std::vector<AnnotationPtr> sent = snapshot;
        const auto adopted = editor.adoptSavedAnnotations(returned, sent, std::string("A1"), 100.0);
        // Page gave every tenth mark a local id: 500 renames are due for 5,000 marks.
        if (renamed.size() != count / 10) state.SkipWithError("every local mark should take a server id");
        benchmark::DoNotOptimize(adopted);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_AdoptSaveReply)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
