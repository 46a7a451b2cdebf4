// The mark editor's steps that run for every pointer move or reply. Goals:
// one move step dragging a vertex of a 2,000-point traced outline under 2 ms
// (BM_DragTracedVertex); one move step of a 500-mark group under 4 ms
// (BM_MoveGroup); adding a reply of 500 traced regions under 10 ms
// (BM_AddTracedRegions). Each move step includes the listeners' notification.
// BM_CountSymbols adds a count reply of 10,000 symbols listed against reading
// order, the worst case for its ordering.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include "bench/bench_goal.h"
#include "engine/async/listenable.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/symbol_count_result.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace quillory;
using vondi::Json;
using vondi::MarkPoint;

namespace {

// Drives the mark editor through moves and replies and times the single steps. ring() produces n
// points around a centre without repeating the first, and outline() turns them into a closed mark.
// Each benchmark runs sessions on its own Bench, whose listener counts notifications. The two drag
// runs open one move before the loop and end it after, so each iteration is a step within the same
// move, while the two adding runs restart an empty session with the clock paused.
std::vector<MarkPoint> ring(MarkPoint centre, double radius, int n) {
    std::vector<MarkPoint> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return points;
}

Json tracedMetadata(const std::vector<MarkPoint>& points) {
    Json curves = Json::array();
    for (const MarkPoint& p : points) curves.push_back(Json::object({{"kind", "lineto"}, {"x", p.x}, {"y", p.y}}));
    // One entry per point, like curves, so both lists stay in step with the outline's vertices.
    Json edgeFit = Json::array();
    for (std::size_t i = 0; i < points.size(); ++i) edgeFit.push_back("ink");
    Json metadata = Json::object({{"type", "polygon"}, {"tracedPolylineIndex", 3}});
    metadata["edgeFit"] = std::move(edgeFit);
    metadata["curves"] = std::move(curves);
    return metadata;
}

std::shared_ptr<vondi::FreeformAnnotation> outline(std::string id, std::vector<MarkPoint> points, Json metadata) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{}, std::move(points),
                                                            vondi::AnnotationType::freeform);
    mark->isClosed = true;
    mark->metadata = std::move(metadata);
    return mark;
}

// Member order matters: notified and editor exist before the listener that uses them, and the
// subscription is destroyed before both. The listener captures this, so a Bench must stay where it
// was built.
struct Bench {
    int notified = 0;
    PdfMeasurementEditorController editor{[] { return DrawingLayerTarget{}; }, [] {}, [](const auto&) {},
                                          [](const auto&) {}};
    engine::Subscription listening = editor.addListener([this] { ++notified; });

    Bench() { editor.pageSize = {1190, 842}; }
};

void BM_DragTracedVertex(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    Bench b;
    const auto points = ring({0.5, 0.5}, 0.3, 2000);
    b.editor.startSession({outline("traced", points, tracedMetadata(points))}, "p", 1, "A1", "r", 100);
    b.editor.select(0);
    b.editor.beginMove();
    int step = 0;
    for (auto _ : state) {
        // The offset cycles through seven values while the vertex index cycles through 2,000. As
        // 2000 % 7 is 5, a vertex that comes round again gets a new target: vertex 0 goes to (0.5,
        // 0.2) at step 0 and to (0.505, 0.205) at step 2000.
        const double wobble = 0.001 * (step % 7);
        b.editor.resizeSelectedHandle(step % 2000, {0.5 + wobble, 0.2 + wobble});
        ++step;
    }
    b.editor.endMove();
    benchmark::DoNotOptimize(b.notified);
}
BENCHMARK(BM_DragTracedVertex)->Unit(benchmark::kMicrosecond);

void BM_MoveGroup(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    Bench b;
    std::vector<vondi::AnnotationPtr> marks;
    for (int i = 0; i < 500; ++i) {
        // 25 columns by 20 rows: i = 30 is column 5, row 1, centred at (0.32, 0.23). Neighbouring
        // centres are at least 0.024 apart, so rings of radius 0.01 don't overlap.
        const MarkPoint centre{0.2 + 0.6 * (i % 25) / 25.0, 0.2 + 0.6 * (i / 25) / 20.0};
        marks.push_back(outline("m" + std::to_string(i), ring(centre, 0.01, 12),
                                Json::object({{"type", "polygon"}, {"group", "g"}})));
    }
    b.editor.startSession(std::move(marks), "p", 1, "A1", "r", 100);
    b.editor.select(0);
    b.editor.beginMove();
    double direction = 1;
    for (auto _ : state) {
        // Alternating the sign keeps the group near its starting place however many iterations
        // run.
        b.editor.translateSelected({0.001 * direction, 0.001 * direction});
        direction = -direction;
    }
    b.editor.endMove();
    benchmark::DoNotOptimize(b.notified);
}
BENCHMARK(BM_MoveGroup)->Unit(benchmark::kMicrosecond);

void BM_AddTracedRegions(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    std::vector<TracedRegion> regions;
    for (int i = 0; i < 500; ++i) {
        TracedRegion r;
        r.polylineIndex = i;
        r.points = ring({0.1 + 0.8 * (i % 25) / 25.0, 0.1 + 0.8 * (i / 25) / 20.0}, 0.01, 40);
        // One edge for each of the 40 points of the ring; the two counts have to change together.
        r.edges.assign(40, TracedRegionEdge{true, false, false, 0});
        r.layer = "Slab";
        regions.push_back(std::move(r));
    }
    Bench b;
    for (auto _ : state) {
        state.PauseTiming();
        // Without a new session the marks of each iteration would pile up, and later iterations
        // would be timed on a fuller page.
        b.editor.startSession({}, "p", 1, "A1", "r", 100);
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.editor.addTracedRegions(regions));
    }
}
BENCHMARK(BM_AddTracedRegions)->Unit(benchmark::kMillisecond);

void BM_CountSymbols(benchmark::State& state) {
    std::vector<vondi::SymbolInstance> instances;
    // Counts down over a 100 by 100 grid, so the symbol centred at (0.941, 0.941) comes first and
    // the one at (0.05, 0.05) last.
    for (int i = 9999; i >= 0; --i) {
        const MarkPoint centre{0.05 + 0.9 * (i % 100) / 100.0, 0.05 + 0.9 * (i / 100) / 100.0};
        instances.push_back({ring(centre, 0.002, 4), {}});
    }
    Bench b;
    for (auto _ : state) {
        state.PauseTiming();
        b.editor.startSession({}, "p", 1, "A1", "r", 100);
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.editor.addCountedSymbols(instances, "s", "Lamp", 0));
    }
}
BENCHMARK(BM_CountSymbols)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
